/*
 * Turns plain values into JSON nodes and back, and names members in keys and in failures. The
 * record templates fall back on `Write` and `Read` for values without a JSON form of their own.
 * Numbers are read through the node's text, so 5 and "5" give the same result, and a text that
 * does not parse raises `ArgumentException`.
 */
#include "domain/json/dto.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

namespace quandrel {

std::string CamelCase(std::string_view name) {
  // Lowers the leading capitals except the one that starts the next word. In "IPRange" the first
  // lower-case letter is at 3, so max(3, 2) - 1 = 2 letters are lowered; in "StatusCode" it is at
  // 1, and the 2 keeps the count at 1.
  const size_t first_lower = std::ranges::find_if(name, IsLower) - name.begin();
  const size_t lowered = first_lower == name.size() ? name.size() : std::max<size_t>(first_lower, 2) - 1;
  return ToLower(name.substr(0, lowered)).append(name.substr(lowered));
}

// Runs from the innermost member outwards: a failure in `BigBlind` within `Blinds` gets
// "bigBlind", then "blinds.bigBlind".
void AddMemberToPath(Failure& failure, std::string_view name) {
  std::string path = CamelCase(name);
  for (const auto& [key, inner_path] : failure.Data()) {
    if (key == "Member") path += "." + inner_path;
  }
  failure.WithData(std::move(path), "Member");
}

namespace json_value {
namespace {

/// A plain value as it was written, a text without its quotes.
std::string_view TextOf(const Json& node) {
  // The returned view may point into `node`, which must outlive it.
  if (const auto* text = std::get_if<std::string>(&node.Value)) return *text;
  if (const auto* number = std::get_if<Json::Number>(&node.Value)) return number->Text;
  if (const auto* flag = std::get_if<bool>(&node.Value)) return *flag ? "true" : "false";
  throw InvalidOperationException("The JSON node must be a plain value");
}

bool IsText(const Json& node) { return std::holds_alternative<std::string>(node.Value); }

[[noreturn]] void FailToParse(std::string_view type, const Json& node) {
  // `TextOf` throws first for a null, an array or an object, so those raise
  // `InvalidOperationException` instead.
  throw ArgumentException(fmt::format("Could not parse {} from {}", type, TextOf(node)));
}

template <class T>
T Require(const std::optional<T>& parsed, std::string_view type, const Json& node) {
  if (!parsed) FailToParse(type, node);
  return *parsed;
}

}  // namespace

Json Write(std::string_view value) { return {std::string(value)}; }
Json Write(char16_t value) { return {ToUtf8(value)}; }
Json Write(bool value) { return {value}; }
Json Write(int value) { return Write(int64_t{value}); }
Json Write(int64_t value) { return {Json::Number{std::to_string(value)}}; }
Json Write(uint64_t value) { return {Json::Number{std::to_string(value)}}; }
Json Write(double value) {
  return std::isfinite(value) ? Json{Json::Number{FormatNumber(value)}} : Json{FormatNumber(value)};
}
Json Write(const Guid& value) { return {value.ToString()}; }
Json Write(const DateTime& value) { return {value.ToString()}; }

void Read(const Json& node, std::string& value) {
  const auto* flag = std::get_if<bool>(&node.Value);
  value = flag ? ToStringSafe(*flag) : TextOf(node);
}

void Read(const Json& node, char16_t& value) {
  // A number is refused although it has a text: 5 is not read as the character "5".
  const std::optional<char16_t> unit = IsText(node) ? ParseUtf16Unit(TextOf(node)) : std::nullopt;
  value = Require(unit, "char", node);
}

void Read(const Json& node, bool& value) {
  const auto* flag = std::get_if<bool>(&node.Value);
  if (!flag) FailToParse("bool", node);
  value = *flag;
}

void Read(const Json& node, int& value) { value = Require(ParseInteger<int>(TextOf(node)), "int32", node); }
void Read(const Json& node, int64_t& value) { value = Require(ParseInteger<int64_t>(TextOf(node)), "int64", node); }
void Read(const Json& node, uint64_t& value) { value = Require(ParseInteger<uint64_t>(TextOf(node)), "uint64", node); }
void Read(const Json& node, double& value) { value = Require(ParseDouble(TextOf(node)), "double", node); }
void Read(const Json& node, DateTime& value) { value = Require(DateTime::TryParse(TextOf(node)), "date-time", node); }

void Read(const Json& node, Guid& value) {
  value = Require(Guid::TryParse(TextOf(node)), "GUID", node);
  // Accepts only the spelling that `ToString` gives, letter case aside, even where `TryParse`
  // takes another.
  if (!EqualsIgnoreCase(value.ToString(), TextOf(node))) FailToParse("GUID", node);
}

void RequireText(const Json& node) {
  if (!node.IsNull() && !IsText(node)) FailToParse("string", node);
}

}  // namespace json_value
}  // namespace quandrel
