#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quandrel::host {

/// The service would not start, and has said why on the error stream.
struct ServiceRefused {};

/// `quandrel-service` as a child. It ends with this object, or with this process if that is killed.
class ServiceProcess {
 public:
  explicit ServiceProcess(int port);
  ~ServiceProcess();

  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  /// Waits until the service is ready, and gives its user's session. To be called once.
  std::string AwaitSession();

 private:
  pid_t id_ = 0;
  int output_ = -1;
};

/// Where the library looks for the service.
struct ServiceAddress {
  std::string Url;
  std::string Source;  ///< Where the address comes from, as a phrase after the address.

  /// As the library finds it: in the address file beside the program, or else the built-in default.
  static ServiceAddress Find();
};

/// A service at the address that the library will use: the one that answers there already, or else a child.
class Service {
 public:
  /// Without `session`, that of the default user in the default data folder is used.
  explicit Service(std::optional<std::string> session);

  const std::string& Session() const { return session_; }

  /// A sentence that says why the library could not reach the service at its address: nothing answers there, or what
  /// answers is not the service. None where the service answers, or its address is not plain HTTP.
  std::optional<std::string> Unreached() const;

 private:
  ServiceAddress address_ = ServiceAddress::Find();
  std::optional<ServiceProcess> child_;
  std::string session_;
};

}  // namespace quandrel::host
