#pragma once

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include <boost/uuid/uuid.hpp>

namespace quandrel {

/// A 128-bit identifier, all zero by default.
struct Guid {
  boost::uuids::uuid Value{};

  /// From the operating system's random source, so it can serve as a secret.
  static Guid New();

  /// Reads 32 hexadecimal digits, bare or grouped 8-4-4-4-12, with optional braces or parentheses and white space.
  static std::optional<Guid> TryParse(std::string_view text);
  static Guid Parse(std::string_view text);

  bool IsEmpty() const { return Value.is_nil(); }

  /// Lower case, grouped 8-4-4-4-12.
  std::string ToString() const;

  bool operator==(const Guid& other) const { return Value == other.Value; }
  std::strong_ordering operator<=>(const Guid& other) const {
    return std::to_array(Value.data) <=> std::to_array(other.Value.data);
  }
  friend size_t hash_value(const Guid& guid) { return hash_value(guid.Value); }
};

}  // namespace quandrel
