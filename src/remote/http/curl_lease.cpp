#include "remote/http/curl_lease.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <curl/curl.h>

#include "remote/http/http_transport.h"

namespace quandrel {
namespace {

constexpr std::chrono::seconds kLongestExitDelay{1};

struct Leases {
  const pid_t Process = getpid();
  std::stop_source Exit;
  std::mutex Mutex;
  std::condition_variable Returned;
  int Count = 0;
};

Leases& AllLeases();

void RecallLeases() {
  Leases& leases = AllLeases();
  if (getpid() != leases.Process) return;  // A forked child inherits the count, but not the holders.
  leases.Exit.request_stop();
  std::unique_lock lock(leases.Mutex);
  leases.Returned.wait_for(lock, kLongestExitDelay, [&] { return leases.Count == 0; });
}

Leases& AllLeases() {
  static Leases& leases = []() -> Leases& {
    // Else the TLS library tears itself down when the host exits, while threads that used it may still be ending.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) throw HttpRequestException(curl_easy_strerror(code));
    std::atexit(RecallLeases);  // Registered after any handler of the TLS library, so it runs before it.
    return *new Leases;
  }();
  return leases;
}

}  // namespace

CurlLease::CurlLease() {
  Leases& leases = AllLeases();
  const std::lock_guard lock(leases.Mutex);
  if (leases.Exit.stop_requested()) throw OperationCanceledException();
  ++leases.Count;
}

// NOLINTNEXTLINE(bugprone-exception-escape): only a broken program fails to lock a mutex.
CurlLease::~CurlLease() {
  Leases& leases = AllLeases();
  const std::lock_guard lock(leases.Mutex);
  if (--leases.Count == 0) leases.Returned.notify_all();
}

std::stop_token CurlLease::Exiting() const { return AllLeases().Exit.get_token(); }

}  // namespace quandrel
