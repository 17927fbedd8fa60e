#pragma once

#include <optional>
#include <string>

#include "domain/task/rake.h"
#include "utilities/record.h"

namespace quandrel {

struct SolverTaskDto;

/// What the hand-history parser is told of prizes and rake.
struct PayoutsInfoDto {
  std::optional<std::string> Places;  ///< The prizes by place, as a compact number list.
  std::optional<RakeDto> Rake;

  /// None unless the task has places or a capped rake.
  static std::optional<PayoutsInfoDto> FromTask(const std::optional<SolverTaskDto>& task);

  bool operator==(const PayoutsInfoDto&) const = default;
  BOOST_DESCRIBE_CLASS(PayoutsInfoDto, (), (Places, Rake), (), ())
};

/// A request to parse hand histories.
struct HistoriesWithMetaDto {
  std::optional<PayoutsInfoDto> PayoutsInfo;
  std::optional<std::string> Histories;  ///< As the host gave them.

  bool operator==(const HistoriesWithMetaDto&) const = default;
  BOOST_DESCRIBE_CLASS(HistoriesWithMetaDto, (), (PayoutsInfo, Histories), (), ())
};

}  // namespace quandrel
