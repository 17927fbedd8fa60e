#pragma once

#include "domain/json/nullable_list.h"
#include "domain/task/lock_entry_dto.h"
#include "utilities/guid.h"
#include "utilities/record.h"

namespace quandrel::EditStrategyApi {

/// Strategy locks to put on a solution.
struct Input {
  quandrel::Guid Guid;  ///< The history entry of the solution.
  NullableList<LockEntryDto> Locks;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const Input&) const = default;
  BOOST_DESCRIBE_CLASS(Input, (), (Guid, Locks), (), ())
};

}  // namespace quandrel::EditStrategyApi
