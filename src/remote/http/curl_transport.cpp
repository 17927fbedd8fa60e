#include "remote/http/curl_transport.h"

#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include <curl/curl.h>
#include <fmt/core.h>

#include "remote/http/curl_lease.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

constexpr long kMaxRedirects = 50;
constexpr int kUntilWoken = std::numeric_limits<int>::max();  // By data, a timer of curl's or a stop request.

template <auto kFree>
struct Deleter {
  void operator()(auto* handle) const { kFree(handle); }
};

template <class T, auto kFree>
using Owned = std::unique_ptr<T, Deleter<kFree>>;

template <class T>
T* Allocated(T* handle) {
  if (handle == nullptr) throw std::bad_alloc();
  return handle;
}

// These texts are fixed; those of curl's error buffer may quote the address.
void Check(CURLcode code) {
  if (code != CURLE_OK) throw HttpRequestException(curl_easy_strerror(code));
}

void Check(CURLMcode code) {
  if (code != CURLM_OK) throw HttpRequestException(curl_multi_strerror(code));
}

void Check(CURLUcode code) {
  if (code != CURLUE_OK) throw HttpRequestException(fmt::format("Invalid address: {}", curl_url_strerror(code)));
}

bool IsLoopback(std::string_view host) {
  const bool is_numeric = host.find_first_not_of("0123456789.") == host.npos;
  return (is_numeric && host.starts_with("127.")) || host == "[::1]" || EqualsIgnoreCase(host, "localhost");
}

/// One request and its reply. It runs on a multi handle because only that kind of wait can be interrupted.
class Transfer {
 public:
  Transfer(const HttpRequest& request, std::chrono::milliseconds timeout)
      : timeout_(timeout), max_reply_bytes_(request.MaxReplyBytes) {
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_QUICK_EXIT, 1L);  // Giving up does not wait for a name lookup to end.
    Set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    Set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    // Refuses a declared length before any of the body comes; `Receive` counts what is unpacked.
    Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_reply_bytes_));
    Set(CURLOPT_WRITEFUNCTION, &Transfer::Receive);
    Set(CURLOPT_WRITEDATA, this);
    SetAddress(request.Url);
    if (request.Method == HttpMethod::Post) SetPost(request.Content);
    Check(curl_multi_add_handle(multi_.get(), easy_.get()));
  }

  ~Transfer() { curl_multi_remove_handle(multi_.get(), easy_.get()); }

  HttpResponse Run(const std::stop_token& stop) {
    const std::stop_token exiting = lease_.Exiting();
    const auto wake = [this] { curl_multi_wakeup(multi_.get()); };
    const std::stop_callback on_stop(stop, wake);
    const std::stop_callback on_exit(exiting, wake);

    while (!stop.stop_requested() && !exiting.stop_requested()) {
      int count = 0;
      Check(curl_multi_perform(multi_.get(), &count));
      if (const CURLMsg* done = curl_multi_info_read(multi_.get(), &count)) return Finish(done->data.result);
      Check(curl_multi_poll(multi_.get(), nullptr, 0, kUntilWoken, nullptr));
    }
    throw OperationCanceledException();
  }

 private:
  void Set(CURLoption option, auto value) { Check(curl_easy_setopt(easy_.get(), option, value)); }

  std::string AddressPart(CURLUPart part) const {
    char* text = nullptr;
    Check(curl_url_get(url_.get(), part, &text, 0));
    return Owned<char, curl_free>(text).get();
  }

  void SetAddress(const std::string& url) {
    // Parsed here because curl would guess a missing scheme, and so might send the session id in the clear.
    Check(curl_url_set(url_.get(), CURLUPART_URL, url.c_str(), 0));
    Set(CURLOPT_CURLU, url_.get());
    Set(CURLOPT_PROTOCOLS_STR, AddressPart(CURLUPART_SCHEME) == "https" ? "https" : "http,https");
    Set(CURLOPT_FOLLOWLOCATION, 1L);
    Set(CURLOPT_MAXREDIRS, kMaxRedirects);
    if (IsLoopback(AddressPart(CURLUPART_HOST))) Set(CURLOPT_PROXY, "");
  }

  void SetPost(const std::optional<HttpContent>& content) {
    Set(CURLOPT_POSTFIELDS, content ? content->Bytes.data() : "");
    Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content ? content->Bytes.size() : 0));
    // A header without a value takes curl's own away.
    const std::string type = content ? "Content-Type: " + content->Type : "Content-Type:";
    headers_.reset(Allocated(curl_slist_append(nullptr, type.c_str())));
    Allocated(curl_slist_append(headers_.get(), "Expect:"));
    Set(CURLOPT_HTTPHEADER, headers_.get());
  }

  // No exception may pass through curl.
  static size_t Receive(char* data, size_t /*item_size*/, size_t size, void* self) noexcept {
    Transfer& transfer = *static_cast<Transfer*>(self);
    try {
      // curl hands over unpacked data a few kilobytes at a time, so a small packed body cannot swell past this.
      if (size > transfer.max_reply_bytes_ - transfer.body_.size()) throw transfer.TooLarge();
      transfer.body_.append(data, size);
      return size;
    } catch (...) {
      transfer.receive_failure_ = std::current_exception();
      return CURL_WRITEFUNC_ERROR;
    }
  }

  ReplyTooLargeException TooLarge() const {
    return ReplyTooLargeException(fmt::format("The reply is larger than {} bytes", max_reply_bytes_));
  }

  HttpResponse Finish(CURLcode result) {
    if (receive_failure_) std::rethrow_exception(receive_failure_);
    if (result == CURLE_FILESIZE_EXCEEDED) throw TooLarge();
    if (result == CURLE_OPERATION_TIMEDOUT) {
      throw OperationCanceledException(fmt::format("The request timed out after {} ms", timeout_.count()));
    }
    Check(result);

    long status = 0;
    const char* type = nullptr;
    Check(curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status));
    Check(curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &type));
    return {static_cast<int>(status), {type != nullptr ? type : "", std::move(body_)}};
  }

  CurlLease lease_;  // First, so that it outlasts the handles.
  std::chrono::milliseconds timeout_;
  size_t max_reply_bytes_;
  std::string body_;
  std::exception_ptr receive_failure_;
  Owned<CURLU, curl_url_cleanup> url_{Allocated(curl_url())};
  Owned<curl_slist, curl_slist_free_all> headers_;
  Owned<CURLM, curl_multi_cleanup> multi_{Allocated(curl_multi_init())};
  Owned<CURL, curl_easy_cleanup> easy_{Allocated(curl_easy_init())};
};

}  // namespace

HttpResponse CurlTransport::Send(const HttpRequest& request, std::stop_token stop) {
  return Transfer(request, timeout_).Run(stop);
}

}  // namespace quandrel
