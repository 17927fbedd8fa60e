#pragma once

#include <optional>
#include <string>

#include "domain/json/dto.h"
#include "domain/user/session.h"
#include "service/http_server.h"

namespace quandrel {

/// What an operation is asked. A query value or body that is missing or malformed raises a `Failure` that names it.
class Request {
 public:
  /// `session` is null only for a public operation.
  Request(const HttpCall& call, const Session* session) : call_(call), session_(session) {}

  const Session& Caller() const { return *session_; }
  int UserId() const { return session_->User->IdUser; }

  std::optional<std::string> FindText(const std::string& key) const;
  std::string Text(const std::string& key) const;
  Guid Id(const std::string& key) const;
  int Integer(const std::string& key) const;
  bool Flag(const std::string& key) const;

  /// The JSON body as a record, a list or a text.
  template <class T>
  T Body() const {
    return FromJson<T>(JsonBody());
  }

  const std::string& RawBody() const { return call_.Body; }

 private:
  Json JsonBody() const;

  const HttpCall& call_;
  const Session* session_;
};

}  // namespace quandrel
