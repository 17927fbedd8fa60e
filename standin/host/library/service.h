#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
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
  std::string Scheme;  ///< Such as "http"; empty where the address has none.
  std::string Host;    ///< Without the brackets of an IPv6 address.
  std::string Port;    ///< As written, or that of the scheme.
  std::string Path;    ///< What the library puts before its routes, without a slash at the end.

  /// As the library finds it: in the address file beside the program, or else the built-in default.
  static ServiceAddress Find();

  /// Such as "http://127.0.0.1:17474, the service's address from the file …".
  std::string Named() const;
};

/// A service at the address that the library will use: the one that answers there already, or else a child.
class Service {
 public:
  /// Without `session`, that of the default user in the default data folder is used. Raises, saying what to do, for an
  /// address that the library cannot use, and for one on this machine where another program answers.
  explicit Service(std::optional<std::string> session);

  const std::string& Session() const { return session_; }

  /// A sentence that says why the library could not reach the service at its address: nothing answers there, or what
  /// answers is not the service, or answers nothing. None where the service answers, or its address is not plain HTTP.
  std::optional<std::string> Unreached() const;

  /// The ids of the records that the internal API keeps for the session, in lower case; none where it cannot be asked,
  /// as at an address that is not plain HTTP, or does not answer with a list.
  std::optional<std::set<std::string>> KeptRecords() const;

  /// A sentence that says why the service that answers may not know the session, and what to do.
  std::string UnknownSession() const;

  const ServiceAddress& Address() const { return address_; }

  /// The session was given with --session or QUANDREL_SESSION, rather than asked of the service.
  bool IsSessionGiven() const { return is_session_given_; }

 private:
  ServiceAddress address_ = ServiceAddress::Find();
  std::optional<ServiceProcess> child_;
  std::string session_;
  bool is_session_given_ = false;
  /// A service answered at the address before this host started one.
  bool was_running_ = false;
};

}  // namespace quandrel::host
