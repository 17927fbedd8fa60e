#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "utilities/failure.h"

namespace quandrel {

/// A text is not JSON, or nests too deeply.
struct JsonException : Failure {
  using Failure::Failure;
};

/// Named values in the order in which they were written.
template <class T>
using JsonMap = std::vector<std::pair<std::string, T>>;

/// A node of a JSON document; null by default. Objects keep their order and numbers their spelling.
struct Json {
  struct Number {
    std::string Text;
  };
  using Array = std::vector<Json>;
  using Object = JsonMap<Json>;

  static constexpr int kMaxDepth = 64;

  std::variant<std::monostate, bool, Number, std::string, Array, Object> Value;

  /// Allows a trailing comma, refuses comments. An empty text is no document; a lone `null` is a failure.
  static std::optional<Json> ParseNode(std::string_view text);

  bool IsNull() const { return Value.index() == 0; }

  /// Both raise `InvalidOperationException` for a node of another kind. `AsObject` also refuses two keys that are
  /// equal but for letter case.
  const Array& AsArray() const;
  const Object& AsObject() const;

  /// Compact, or with one member to a line. Bytes of a text that are not UTF-8 become U+FFFD.
  std::string ToString(bool indented = false) const;
};

/// Appends `text` as a JSON string, as `Json::ToString` writes it.
void AppendJsonText(std::string& out, std::string_view text);

/// What `AppendJsonText` would append.
size_t JsonTextBytes(std::string_view text);

/// `text` as a JSON string: how a message shows outside input, which may hold quotes, line breaks or a NUL.
std::string QuotedText(std::string_view text);

/// The member of this key, whatever its letter case; a null node when there is none.
const Json& FindMember(const Json::Object& object, std::string_view key);

}  // namespace quandrel
