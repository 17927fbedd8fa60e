#pragma once

#include <optional>
#include <string>

#include "domain/user/session.h"
#include "utilities/record.h"
#include "utilities/text/to_string.h"

namespace quandrel {

/// A reply of the internal API: the operation's result and the caller's refreshed session.
template <class T = void>
struct ResultWithMetaDto {
  std::optional<T> Content;
  std::optional<quandrel::Session> Session;

  std::string ToString() const {
    return ToStringHelper("ResultWithMetaDto").AddNamed("Content", Content).AddNamed("Session", Session).ToString();
  }

  bool operator==(const ResultWithMetaDto&) const = default;
  BOOST_DESCRIBE_CLASS(ResultWithMetaDto, (), (Content, Session), (), ())
};

/// The reply of an operation without a result. Its "content" is never read.
template <>
struct ResultWithMetaDto<void> {
  std::optional<quandrel::Session> Session;

  std::string ToString() const { return ToStringHelper("ResultWithMetaDto").AddNamed("Session", Session).ToString(); }

  bool operator==(const ResultWithMetaDto&) const = default;
  BOOST_DESCRIBE_CLASS(ResultWithMetaDto, (), (Session), (), ())
};

}  // namespace quandrel
