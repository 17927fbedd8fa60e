#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/json/json.h"
#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/text/to_string.h"
#include "utilities/time/date_time.h"

// A JSON record is an aggregate and its member list; see `RakeDto`. Keys are the member names in camel case.
//
// Writing keeps the list's order and leaves out absent members. Reading ignores unknown keys and letter case, and a
// missing or null member keeps its default. A null inside a list or a map gives the element's default, so where null
// must be told apart the elements are optional.
//
// A record that differs has its own `Json ToJson() const` or `static T FromJson(const Json&)`, usually built on
// `WriteMembers` and `ReadMembers`. One whose text form is its JSON says `static constexpr bool PrintsAsJson = true`.
namespace quandrel {

/// "StatusCode" gives "statusCode", "IPRange" gives "ipRange", "EV" gives "ev".
std::string CamelCase(std::string_view name);

/// The plain values. NaN and the infinities are written as texts, and numbers may be read from texts.
namespace json_value {

Json Write(std::string_view value);
Json Write(char16_t value);  ///< As a text of one character.
Json Write(bool value);
Json Write(int value);
Json Write(int64_t value);
Json Write(uint64_t value);
Json Write(double value);
Json Write(const Guid& value);
Json Write(const DateTime& value);

void Read(const Json& node, std::string& value);
void Read(const Json& node, char16_t& value);
void Read(const Json& node, bool& value);
void Read(const Json& node, int& value);
void Read(const Json& node, int64_t& value);
void Read(const Json& node, uint64_t& value);
void Read(const Json& node, double& value);
void Read(const Json& node, Guid& value);
void Read(const Json& node, DateTime& value);

/// A text member also takes a number or a boolean; an element of a list of texts does not.
void RequireText(const Json& node);

template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
constexpr bool kIsList = false;
template <class T>
constexpr bool kIsList<std::vector<T>> = true;

template <class T>
constexpr bool kIsMap = false;
template <class T>
constexpr bool kIsMap<JsonMap<T>> = true;

template <class T>
constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>;

}  // namespace json_value

template <class T>
Json ToJson(const T& value);

template <class T>
T FromJson(const Json& node);

/// Appends the member `name` unless its value is absent.
template <class T>
void WriteProperty(Json::Object& object, std::string_view name, const T& value) {
  Json node = ToJson(value);
  if (!node.IsNull()) object.emplace_back(CamelCase(name), std::move(node));
}

/// Assigns the member `name` to `value` unless it is missing or null. A failure names it under "Member".
template <class T>
void ReadProperty(const Json::Object& object, std::string_view name, T& value);

template <Record T>
Json::Object WriteMembers(const T& record) {
  Json::Object object;
  ForEachMember(record, [&](std::string_view name, const auto& member) { WriteProperty(object, name, member); });
  return object;
}

template <Record T>
T ReadMembers(const Json& node) {
  const Json::Object& object = node.AsObject();
  T record{};
  ForEachMember(record, [&](std::string_view name, auto& member) { ReadProperty(object, name, member); });
  return record;
}

template <class T>
std::string ToJsonText(const T& value, bool indented = false) {
  return ToJson(value).ToString(indented);
}

/// A list, or a record with the JSON form of its members, whose text `AppendJson` writes a part at a time.
template <class T>
concept WrittenInParts = json_value::kIsList<T> ||(Record<T> && !requires(const T& value) { value.ToJson(); });

/// A value that appends its own compact JSON text, such as a list that many records share; it is absent when false.
template <class T>
concept AppendsItsJson = requires(const T& value, std::string& out) {
  value.AppendJson(out);
  static_cast<bool>(value);
};

/// An optional of such a list or record, which is absent or written as it is.
template <class T>
constexpr bool kIsOptionalInParts = false;
template <class T>
constexpr bool kIsOptionalInParts<std::optional<T>> = WrittenInParts<T>;

/// Appends the compact `ToJson(value).ToString()`, written a member or an element at a time, so that the nodes of a
/// long list of records are never all held at once.
template <class T>
void AppendJson(std::string& out, const T& value) {
  if constexpr (kIsOptionalInParts<T>) {
    if (!value) {
      out += "null";
    } else {
      AppendJson(out, *value);
    }
  } else if constexpr (json_value::kIsList<T>) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!std::exchange(first, false)) out += ',';
      AppendJson(out, item);
    }
    out += ']';
  } else if constexpr (WrittenInParts<T>) {
    out += '{';
    bool first = true;
    ForEachMember(value, [&](std::string_view name, const auto& member) {
      using Member = std::decay_t<decltype(member)>;
      // Absent members are left out, as `WriteProperty` leaves them.
      std::optional<Json> node;
      if constexpr (kIsOptionalInParts<Member> || AppendsItsJson<Member>) {
        if (!member) return;
      } else if constexpr (!WrittenInParts<Member>) {
        node = ToJson(member);
        if (node->IsNull()) return;
      }
      if (!std::exchange(first, false)) out += ',';
      AppendJsonText(out, CamelCase(name));
      out += ':';
      if (node) {
        out += node->ToString();
      } else {
        AppendJson(out, member);
      }
    });
    out += '}';
  } else if constexpr (AppendsItsJson<T>) {
    value.AppendJson(out);
  } else {
    out += ToJson(value).ToString();
  }
}

/// None for an empty text. A failure carries the whole text under "Json".
template <class T>
std::optional<T> FromJsonText(std::string_view text) {
  const std::optional<Json> root = Json::ParseNode(text);
  if (!root) return std::nullopt;
  try {
    return FromJson<T>(*root);
  } catch (Failure& failure) {
    failure.WithData(std::string(text), "Json");
    throw;
  }
}

template <class T>
concept PrintedAsJson = T::PrintsAsJson;

template <PrintedAsJson T>
struct TextForm<T> {
  static std::string Of(const T& record) { return ToJsonText(record); }
};

/// Puts `name` before the path of members that the failure has come through.
void AddMemberToPath(Failure& failure, std::string_view name);

template <class T>
void ReadProperty(const Json::Object& object, std::string_view name, T& value) {
  const Json& node = FindMember(object, name);
  try {
    if (!node.IsNull()) value = FromJson<T>(node);
  } catch (Failure& failure) {
    AddMemberToPath(failure, name);
    throw;
  }
}

template <class T>
Json ToJson(const T& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (requires { value.ToJson(); }) {
    return value.ToJson();
  } else if constexpr (json_value::kIsOptional<T>) {
    return value ? ToJson(*value) : Json();
  } else if constexpr (Record<T>) {
    return {WriteMembers(value)};
  } else if constexpr (json_value::kIsMap<T>) {
    Json::Object object;
    for (const auto& [key, item] : value) object.emplace_back(key, ToJson(item));
    return {std::move(object)};
  } else if constexpr (json_value::kIsList<T>) {
    Json::Array array;
    array.reserve(value.size());
    for (const auto& item : value) array.push_back(ToJson(item));
    return {std::move(array)};
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return json_value::Write(std::string_view(value));
  } else {
    return json_value::Write(value);
  }
}

template <class T>
T FromJson(const Json& node) {
  T value{};
  if (node.IsNull()) return value;
  if constexpr (std::is_same_v<T, Json>) {
    value = node;
  } else if constexpr (requires { T::FromJson(node); }) {
    value = T::FromJson(node);
  } else if constexpr (json_value::kIsOptional<T>) {
    value = FromJson<typename T::value_type>(node);
  } else if constexpr (Record<T>) {
    value = ReadMembers<T>(node);
  } else if constexpr (json_value::kIsMap<T>) {
    for (const auto& [key, item] : node.AsObject()) {
      value.emplace_back(key, FromJson<typename T::value_type::second_type>(item));
    }
  } else if constexpr (json_value::kIsList<T>) {
    value.reserve(node.AsArray().size());
    for (const Json& item : node.AsArray()) {
      if constexpr (json_value::kIsText<typename T::value_type>) json_value::RequireText(item);
      value.push_back(FromJson<typename T::value_type>(item));
    }
  } else {
    json_value::Read(node, value);
  }
  return value;
}

}  // namespace quandrel
