#pragma once

#include <optional>
#include <string>

#include "domain/json/shared_list.h"
#include "utilities/guid.h"
#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

/// The batch that a solve belongs to. Every entry of a batch carries all its flops, so copies share them.
struct BatchMetaDto {
  Guid Id;
  std::optional<DateTime> Created;
  SharedList<std::string> Flops;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const BatchMetaDto&) const = default;
  BOOST_DESCRIBE_CLASS(BatchMetaDto, (), (Id, Created, Flops), (), ())
};

}  // namespace quandrel
