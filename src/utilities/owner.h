#pragma once

#include <array>
#include <string>
#include <string_view>

#include "utilities/enum_names.h"
#include "utilities/failure.h"

namespace quandrel {

/// A heads-up position: in position or out of position.
enum class Owner { IP, OOP };
BOOST_DESCRIBE_ENUM(Owner, IP, OOP)

inline constexpr std::array kOwners = {Owner::IP, Owner::OOP};

constexpr Owner Opponent(Owner owner) { return owner == Owner::IP ? Owner::OOP : Owner::IP; }

/// Fails with `UnmatchedValueException` for a number that is neither position, which only a fault of ours can make:
/// each number that comes in is checked where it enters.
constexpr std::string_view ToText(Owner owner) {
  if (const auto name = EnumNameMap<Owner>::NameOf(owner)) return *name;
  throw UnmatchedValueException(std::to_string(static_cast<int>(owner)));
}

inline Owner ParseOwner(std::string_view text) {
  if (const auto owner = EnumNameMap<Owner>::TryParse(text)) return *owner;
  throw UnmatchedValueException(std::string(text));
}

}  // namespace quandrel
