/*
 * Answers the service's operations inside the process, with no server between client and router.
 * Both ways in, an operation by name and a request with a URL, end in the same router, whose
 * routes work on one store in a temporary folder. A substituting transport can stand in front,
 * handing out fixed replies by operation name and passing other requests on.
 */
#include "support/in_process_service.h"

#include <httplib.h>

#include "service/routes.h"

namespace quandrel {
namespace {

constexpr std::string_view kRoute = "/QuandrelInternalApi/";

Router MakeRouter(UserStore& store, const Session& session) {
  Router router({session});
  AddRoutes(router, store);
  return router;
}

}  // namespace

InProcessService::InProcessService()
    : store_(folder_.Path() / "service.db"),
      session_(store_.SessionOf("fuzz@example.com")),
      router_(MakeRouter(store_, session_)) {}

HttpAnswer InProcessService::Answer(const std::string& operation, std::string body,
                                    std::multimap<std::string, std::string> query) const {
  // Added beside any sessionId that the query already holds, since a multimap keeps duplicates.
  query.emplace("sessionId", session_.Id.ToString());
  return router_.Answer(
      {.Method = "POST", .Path = std::string(kRoute) + operation, .Query = std::move(query), .Body = std::move(body)});
}

HttpResponse InProcessService::Send(const HttpRequest& request, std::stop_token) {
  const size_t mark = request.Url.find('?');
  HttpCall call{.Method = request.Method == HttpMethod::Post ? "POST" : "GET",
                .Path = std::string(kRoute) + OperationOf(request.Url),
                .Body = request.Content ? request.Content->Bytes : ""};
  if (mark != std::string::npos) httplib::detail::parse_query_text(request.Url.substr(mark + 1), call.Query);
  const HttpAnswer answer = router_.Answer(call);
  return {answer.Status, answer.IsBinary ? BinaryContent(answer.Body) : JsonContent(answer.Body)};
}

HttpResponse SubstitutingTransport::Send(const HttpRequest& request, std::stop_token stop) {
  const auto found = replies_.find(OperationOf(request.Url));
  return found == replies_.end() ? service_->Send(request, stop) : found->second;
}

std::string OperationOf(const std::string& url) {
  const size_t start = url.find(kRoute);
  if (start == std::string::npos) return "";
  const size_t begin = start + kRoute.size();
  // For "/QuandrelInternalApi/X?a=1" this gives "X". Without a '?' the count is huge, and substr
  // stops at the end of the text.
  return url.substr(begin, url.find('?', begin) - begin);
}

}  // namespace quandrel
