#include "service/router.h"

#include <cstdio>

#include <fmt/core.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "Proto/Domain.pb.h"
#include "service/refusal.h"

namespace quandrel {
namespace {

/// The failure's message, and the member of the body at which it arose.
std::string ReasonOf(const Failure& failure) {
  for (const auto& [key, value] : failure.Data()) {
    if (key == "Member") return fmt::format("{} (at {})", failure.what(), value);
  }
  return failure.what();
}

/// The answer of `work`, or that to its failure.
template <class Work>
auto Guarded(const HttpCall& call, Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const HttpResponseException& error) {
    return Report(error);
  } catch (const Failure& failure) {
    return Report(Refusal(errors::kInvalidRequest, ReasonOf(failure)));
  } catch (const std::bad_alloc&) {
    return Report(Refusal(errors::kNotEnoughMemory, "The service ran out of memory"));
  } catch (const std::exception& error) {
    // The client discards the body of such a reply, so this line is the only trace. The query stays out of it.
    std::fputs(fmt::format("quandrel-service: {} failed: {}\n", call.Path, error.what()).c_str(), stderr);
    return Report(Refusal(errors::kRemoteError, error.what()).WithStatus(http_status::kInternalError));
  }
}

}  // namespace

Router::Router(const std::vector<Session>& sessions) {
  for (const Session& session : sessions) sessions_.emplace(session.Id, session);
}

void Router::Add(const std::string& method, const std::string& name, Route route) {
  routes_.emplace(method + " /QuandrelInternalApi/" + name, std::move(route));
}

HttpAnswer Router::Answer(const HttpCall& call) const {
  return Guarded(call, [&] { return Dispatch(call); });
}

std::optional<HttpAnswer> Router::Screen(const HttpCall& head) const {
  return Guarded(head, [&]() -> std::optional<HttpAnswer> {
    if (!RouteOf(head).IsPublic) SessionOf(head);
    return std::nullopt;
  });
}

HttpAnswer Router::Dispatch(const HttpCall& call) const {
  const Route& route = RouteOf(call);
  return route.Run(Request(call, route.IsPublic ? nullptr : &SessionOf(call)));
}

const Router::Route& Router::RouteOf(const HttpCall& call) const {
  const auto found = routes_.find(call.Method + " " + call.Path);
  if (found == routes_.end()) throw ArgumentException("There is no such operation for " + call.Method);
  return found->second;
}

std::string Router::CallerOf(const HttpCall& head) const {
  const Session* session = FindSession(head);
  return session != nullptr ? session->Id.ToString() : std::string();
}

const Session& Router::SessionOf(const HttpCall& call) const {
  const Session* session = FindSession(call);
  if (session == nullptr) throw HttpResponseException(errors::kInvalidSession).WithStatus(http_status::kForbidden);
  return *session;
}

const Session* Router::FindSession(const HttpCall& call) const {
  const auto text = call.Query.find("sessionId");
  const std::optional<Guid> id = text == call.Query.end() ? std::nullopt : Guid::TryParse(text->second);
  const auto found = id ? sessions_.find(*id) : sessions_.end();
  return found != sessions_.end() ? &found->second : nullptr;
}

HttpAnswer Router::Wrapped(Json content, const Session& session) {
  Json::Object reply;
  if (!content.IsNull()) reply.emplace_back("content", std::move(content));
  reply.emplace_back("session", ToJson(session));
  return {.Body = Json{std::move(reply)}.ToString()};
}

HttpAnswer Router::Wrapped(WrappedJson content, const Session& session) {
  content.Text.append(R"(,"session":)").append(ToJsonText(session)) += '}';
  return {.Body = std::move(content.Text)};
}

HttpAnswer Router::Binary(const google::protobuf::MessageLite& payload, const Session& session) {
  ::SessionJson header;
  header.set_json(ToJsonText(session));
  HttpAnswer answer{.IsBinary = true};
  {
    google::protobuf::io::StringOutputStream stream(&answer.Body);
    google::protobuf::util::SerializeDelimitedToZeroCopyStream(header, &stream);
  }
  if (!payload.AppendToString(&answer.Body)) throw Refusal(errors::kTreeSizeOverflow, "The reply would exceed 2 GiB");
  return answer;
}

}  // namespace quandrel
