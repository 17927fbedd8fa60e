#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "service/http_server.h"
#include "service/router.h"
#include "service/store/user_store.h"

namespace quandrel {

struct ServiceOptions {
  int Port = 17474;  ///< 0 picks a free one.
  std::filesystem::path DataFolder;
  std::vector<std::string> Users = {"local@localhost"};  ///< E-mail addresses.
  HttpServerLimits Limits;
};

/// The internal API for one machine. It answers from its construction to its destruction.
class Service {
 public:
  explicit Service(const ServiceOptions& options);

  std::string Address() const { return server_.Address(); }

  /// One for each user, in the order of the options.
  const std::vector<Session>& Sessions() const { return sessions_; }

 private:
  UserStore store_;
  std::vector<Session> sessions_;
  Router router_;
  HttpServer server_;  // Last, so that no call outlives the members above.
};

}  // namespace quandrel
