#pragma once

#include <optional>
#include <string>

#include "domain/json/nullable_list.h"
#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// The batch that a solve belongs to.
struct BatchMetaDto {
  Guid Id;
  std::optional<DateTime> Created;
  NullableList<std::string> Flops;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const BatchMetaDto&) const = default;
  BOOST_DESCRIBE_CLASS(BatchMetaDto, (), (Id, Created, Flops), (), ())
};

}  // namespace quandrel
