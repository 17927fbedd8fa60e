#include "service/service.h"

#include "service/routes.h"

namespace quandrel {
namespace {

std::filesystem::path DatabaseIn(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  return folder / "service.db";
}

std::vector<Session> SessionsOf(UserStore& store, const std::vector<std::string>& users) {
  std::vector<Session> sessions;
  for (const std::string& email : users) {
    if (email.empty()) throw ArgumentException("A user needs an e-mail address");
    sessions.push_back(store.SessionOf(email));
  }
  return sessions;
}

Router MakeRouter(UserStore& store, const std::vector<Session>& sessions) {
  Router router(sessions);
  AddRoutes(router, store);
  return router;
}

}  // namespace

Service::Service(const ServiceOptions& options)
    : store_(DatabaseIn(options.DataFolder)),
      sessions_(SessionsOf(store_, options.Users)),
      router_(MakeRouter(store_, sessions_)),
      server_(
          options.Port, [this](const HttpCall& call) { return router_.Answer(call); },
          [this](const HttpCall& head) { return router_.Screen(head); }, options.Limits,
          [this](const HttpCall& head) { return router_.CallerOf(head); }) {}

}  // namespace quandrel
