#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utilities/guid.h"

namespace quandrel {

/// A name and its values as texts. The query repeats the name for each, so an absent value leaves it out.
struct QueryValue {
  QueryValue(std::string_view name, std::vector<std::string> texts) : Name(name), Texts(std::move(texts)) {}
  QueryValue(std::string_view name, std::optional<std::string_view> text) : Name(name) {
    if (text) Texts.emplace_back(*text);
  }
  QueryValue(std::string_view name, const Guid& id) : Name(name), Texts{id.ToString()} {}
  QueryValue(std::string_view name, int number) : Name(name), Texts{std::to_string(number)} {}
  QueryValue(std::string_view name, std::same_as<bool> auto flag) : Name(name), Texts{flag ? "True" : "False"} {}

  std::string_view Name;
  std::vector<std::string> Texts;
};

using Query = std::vector<QueryValue>;

/// "BASE/OPERATION?NAME=TEXT&NAME=TEXT" in form encoding: a space is "+". The "?" is there even without values.
std::string BuildUrl(std::string_view base_address, std::string_view operation, const Query& query);

}  // namespace quandrel
