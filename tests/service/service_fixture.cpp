#include "service_fixture.h"

#include <curl/curl.h>

namespace quandrel {
namespace {

size_t Append(char* data, size_t, size_t size, void* text) {
  static_cast<std::string*>(text)->append(data, size);
  return size;
}

}  // namespace

Reply Fetch(const std::string& method, const std::string& url, const std::string& body) {
  [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  Reply reply;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.Body);
  if (!body.empty()) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  if (curl_easy_perform(curl.get()) == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.Status);
  return reply;
}

Reply ServiceTest::Send(const std::string& method, const std::string& call, const std::string& body) const {
  const char* separator = call.find('?') == std::string::npos ? "?" : "&";
  return Fetch(method, UrlOf(call) + separator + "sessionId=" + service_.SessionOf(user_).Id.ToString(), body);
}

ErrorReportDto ServiceTest::RefusalOf(const std::string& call, const std::string& body) const {
  const Reply reply = Send("POST", call, body);
  EXPECT_EQ(reply.Status, 400) << reply.Body;
  return FromJsonText<ErrorReportDto>(reply.Body).value();
}

}  // namespace quandrel
