#pragma once

#include <string>

#include "Proto/Domain.pb.h"
#include "utilities/enum_names.h"
#include "utilities/failure.h"
#include "utilities/owner.h"

// The schema numbers its enumerations as we do, but a message may carry any number.
namespace quandrel {

/// Raises `UnmatchedValueException` for a number that is none of the enumerators.
template <NamedEnum Enum>
Enum ToEnum(int number) {
  for (const Enum value : EnumNameMap<Enum>::Values) {
    if (static_cast<int>(value) == number) return value;
  }
  throw UnmatchedValueException(std::to_string(number));
}

inline OwnerDto ToOwnerDto(Owner owner) { return static_cast<OwnerDto>(owner); }

}  // namespace quandrel
