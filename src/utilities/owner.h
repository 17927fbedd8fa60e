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

constexpr std::string_view ToText(Owner owner) { return *EnumNameMap<Owner>::NameOf(owner); }

inline Owner ParseOwner(std::string_view text) {
  if (const auto owner = EnumNameMap<Owner>::TryParse(text)) return *owner;
  throw UnmatchedValueException(std::string(text));
}

}  // namespace quandrel
