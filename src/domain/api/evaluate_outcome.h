#pragma once

#include <optional>
#include <string>

#include "utilities/record.h"

namespace quandrel::EvaluateOutcomeApi {

/// A showdown to judge, as three card lists.
struct Input {
  std::optional<std::string> Community;
  std::optional<std::string> HandIp;
  std::optional<std::string> HandOop;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Community, HandIp, HandOop), (), ())
};

}  // namespace quandrel::EvaluateOutcomeApi
