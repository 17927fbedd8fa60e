#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/guid.h"

namespace quandrel {

/// One value of a query, as text. An absent one leaves its name out.
struct QueryValue {
  QueryValue(std::string_view name, std::optional<std::string_view> text) : Name(name), Text(text) {}
  QueryValue(std::string_view name, const Guid& id) : Name(name), Text(id.ToString()) {}
  QueryValue(std::string_view name, int number) : Name(name), Text(std::to_string(number)) {}
  QueryValue(std::string_view name, std::same_as<bool> auto flag) : Name(name), Text(flag ? "True" : "False") {}

  std::string_view Name;
  std::optional<std::string> Text;
};

using Query = std::vector<QueryValue>;

/// "BASE/OPERATION?NAME=TEXT&NAME=TEXT" in form encoding: a space is "+". The "?" is there even without values.
std::string BuildUrl(std::string_view base_address, std::string_view operation, const Query& query);

}  // namespace quandrel
