#pragma once

#include <map>
#include <string>

#include "remote/http/http_transport.h"
#include "service/router.h"
#include "service/store/user_store.h"
#include "support/temporary_folder.h"

namespace quandrel {

/// The service's operations without its server: a request goes straight to the router, on the caller's thread. It has
/// one user and keeps its data in a temporary folder.
class InProcessService final : public HttpTransport {
 public:
  InProcessService();

  const Session& Caller() const { return session_; }

  /// What the service answers to `operation` under the caller's session.
  HttpAnswer Answer(const std::string& operation, std::string body,
                    std::multimap<std::string, std::string> query = {}) const;

  /// Answers a request that the library's client built.
  HttpResponse Send(const HttpRequest& request, std::stop_token stop) override;

 private:
  TemporaryFolder folder_;
  UserStore store_;
  Session session_;
  Router router_;
};

/// The service, except that some operations get a fixed reply. Their names are those of the client's requests.
class SubstitutingTransport final : public HttpTransport {
 public:
  SubstitutingTransport(std::shared_ptr<HttpTransport> service, std::map<std::string, HttpResponse> replies)
      : service_(std::move(service)), replies_(std::move(replies)) {}

  HttpResponse Send(const HttpRequest& request, std::stop_token stop) override;

 private:
  std::shared_ptr<HttpTransport> service_;
  std::map<std::string, HttpResponse> replies_;
};

/// The operation that a URL of the client names.
std::string OperationOf(const std::string& url);

}  // namespace quandrel
