#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/api/solver_tree.h"
#include "domain/history/history_record_dto.h"
#include "domain/json/nullable_list.h"
#include "utilities/record.h"

namespace quandrel {

/// What stays fixed about a solution. Until the solve has been prepared, only the history records are present.
struct SolverStaticDto {
  /// A group of starting hands, such as "AKs".
  struct StarterDataDto {
    std::optional<std::string> Name;
    std::optional<std::vector<int>> PocketIndices;  ///< Into the player's pockets.
    double Probability = 0;

    static constexpr bool PrintsAsJson = true;
    bool operator==(const StarterDataDto&) const = default;
    BOOST_DESCRIBE_CLASS(StarterDataDto, (), (Name, PocketIndices, Probability), (), ())
  };

  std::optional<HistoryRecordDto> HistoryRecord;
  std::optional<HistoryRecordDto> ParentHistoryRecord;
  NullableList<SolverTreeDto::NodeDto> Nodes;
  std::optional<std::vector<std::string>> IPPockets;
  std::optional<std::vector<std::string>> OOPPockets;
  std::optional<std::vector<StarterDataDto>> IPStarters;
  std::optional<std::vector<StarterDataDto>> OOPStarters;
  std::optional<std::vector<double>> IPWeights;  ///< In the order of `IPPockets`.
  std::optional<std::vector<double>> OOPWeights;
  std::optional<double> IPEvPre;
  std::optional<double> OOPEvPre;
  std::optional<double> IPEvFlop;
  std::optional<double> OOPEvFlop;
  std::optional<std::vector<double>> IPShifts;  ///< See `SolverTreeDto::ShiftsOfNodes`.
  std::optional<std::vector<double>> OOPShifts;
  std::optional<double> EffectivePrizePool;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const SolverStaticDto&) const = default;
  BOOST_DESCRIBE_CLASS(SolverStaticDto, (),
                       (HistoryRecord, ParentHistoryRecord, Nodes, IPPockets, OOPPockets, IPStarters, OOPStarters,
                        IPWeights, OOPWeights, IPEvPre, OOPEvPre, IPEvFlop, OOPEvFlop, IPShifts, OOPShifts,
                        EffectivePrizePool),
                       (), ())
};

}  // namespace quandrel
