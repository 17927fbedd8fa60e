#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace quandrel::harness {

/// Stands between hosts and a service on the loopback address. It passes every request on, unless it is told to fail
/// them in one way.
class ServiceLink {
 public:
  enum class Fault {
    None,
    InternalError,  ///< Status 500.
    BadGateway,     ///< Status 502.
    CutShort,       ///< The connection closes halfway through the body.
    Garbled,        ///< Status 200 with a body that is no JSON.
  };

  explicit ServiceLink(std::string service_address);
  ~ServiceLink();

  /// For the hosts' address file.
  std::string Address() const;

  void Set(Fault fault) { fault_ = fault; }

  /// From now on, answers the operation of this name (as in the request's path) with status 200 and `body` itself.
  void Replace(const std::string& operation, std::string body);

 private:
  const std::string service_address_;
  std::atomic<Fault> fault_ = Fault::None;
  std::mutex mutex_;
  std::string replaced_path_, replacement_;  ///< Guarded by `mutex_`.
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::unique_ptr<std::thread> listener_;
};

}  // namespace quandrel::harness
