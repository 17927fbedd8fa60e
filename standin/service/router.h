#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "service/request.h"

namespace google::protobuf {
class MessageLite;
}

namespace quandrel {

/// An operation's result as JSON text, written into the text of its reply, so that a large listing is held once.
struct WrappedJson {
  std::string Text = R"({"content":)";  ///< The content goes after this.
};

/// Finds a call's operation, checks its session, and puts the result or the failure into the form of a reply.
///
/// An operation is a function of a `const Request&` that runs on many threads at once. Its result picks the reply: a
/// protobuf message follows the session in binary form; a record, a list, a `WrappedJson` or nothing is wrapped with it
/// in JSON. An
/// `HttpResponseException` is answered as it stands, and any other `Failure` with status 400 and its message.
class Router {
 public:
  /// No other session is let in.
  explicit Router(const std::vector<Session>& sessions);

  template <class Operation>
  void Get(const std::string& name, Operation operation) {
    Add("GET", name, {WithSession(std::move(operation))});
  }

  template <class Operation>
  void Post(const std::string& name, Operation operation) {
    Add("POST", name, {WithSession(std::move(operation))});
  }

  /// For the operations whose reply is not wrapped.
  struct Route {
    std::function<HttpAnswer(const Request&)> Run;
    bool IsPublic = false;  ///< Needs no session.
  };
  void Add(const std::string& method, const std::string& name, Route route);

  HttpAnswer Answer(const HttpCall& call) const;

  /// The answer to a call that is refused before its body is read: one of no operation, or without a valid session.
  std::optional<HttpAnswer> Screen(const HttpCall& head) const;

  /// Whose bodies a call's body is held with: the text of its known session, or empty for a call without one.
  std::string CallerOf(const HttpCall& head) const;

 private:
  template <class Operation>
  static auto WithSession(Operation operation) {
    return [operation = std::move(operation)](const Request& request) {
      using Result = decltype(operation(request));
      if constexpr (std::is_void_v<Result>) {
        operation(request);
        return Wrapped(Json(), request.Caller());
      } else if constexpr (std::is_same_v<Result, WrappedJson>) {
        return Wrapped(operation(request), request.Caller());
      } else if constexpr (std::is_convertible_v<Result*, const google::protobuf::MessageLite*>) {
        return Binary(operation(request), request.Caller());
      } else {
        return Wrapped(ToJson(operation(request)), request.Caller());
      }
    };
  }

  static HttpAnswer Wrapped(Json content, const Session& session);
  static HttpAnswer Wrapped(WrappedJson content, const Session& session);
  static HttpAnswer Binary(const google::protobuf::MessageLite& payload, const Session& session);

  HttpAnswer Dispatch(const HttpCall& call) const;
  const Route& RouteOf(const HttpCall& call) const;
  const Session& SessionOf(const HttpCall& call) const;
  /// Null when the call names no known session.
  const Session* FindSession(const HttpCall& call) const;

  std::map<Guid, Session> sessions_;
  std::map<std::string, Route> routes_;  ///< By "METHOD /path".
};

}  // namespace quandrel
