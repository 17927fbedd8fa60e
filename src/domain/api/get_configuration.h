#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/record.h"

namespace quandrel::GetConfigurationApi {

/// The names of the hand categories, in the order in which a host lists them.
struct Result {
  std::optional<std::vector<std::string>> MadeHandStaticOrder;
  std::optional<std::vector<std::string>> DrawStaticOrder;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Result&) const = default;
  BOOST_DESCRIBE_CLASS(Result, (), (MadeHandStaticOrder, DrawStaticOrder), (), ())
};

}  // namespace quandrel::GetConfigurationApi
