#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/dto.h"
#include "domain/json/nullable_list.h"
#include "domain/task/pair_dto.h"
#include "domain/task/payouts_dto.h"
#include "domain/task/raise_rule.h"
#include "domain/task/rake.h"
#include "domain/task/roots.h"
#include "domain/task/solver_control.h"
#include "domain/task/tree_modification.h"

namespace quandrel {

/// The JSON form of `SolverTask`; the conversions are in dto_mapping.h.
struct SolverTaskDto {
  std::optional<double> Stacks;                    ///< For both players, when `StacksArray` is absent. 0 means absent.
  std::optional<std::vector<double>> StacksArray;  ///< IP, then OOP.
  std::optional<std::string> Flop;
  NullableList<RaiseRuleDto> Rules;
  std::optional<PairDoubleDto> ExtraAllinPotForBetThreshold;
  std::optional<bool> NoDonkAfterCall;
  NullableList<std::string> Lines;
  NullableList<TreeModificationDto> Modifications;
  std::optional<int> PushFoldLimit;
  std::optional<double> AllinThreshold;
  std::optional<PairDoubleDto> RaiseAllinThreshold;
  std::optional<PairDoubleDto> BetAllinThreshold;
  std::optional<bool> BetsRounding;
  std::optional<double> PreflopBet;
  std::optional<double> DeadPot;
  std::optional<std::string> IPRange;
  std::optional<std::string> OOPRange;
  std::optional<PayoutsDto> Payouts;
  std::optional<RakeDto> Rake;
  std::optional<RootsDto> Roots;
  std::optional<SolverControlDto> Control;
  std::optional<double> EffectivePrizePool;
  std::optional<int> Version;

  /// Checks what the conversion would hide: the rounding flag, the roots and the payouts record.
  void Validate() const;

  /// Fills the gaps in the ranges and the sizing from `other`. A tournament task takes the other's prizes and loses
  /// its rake; a cash-game task stays one.
  SolverTaskDto MergeWith(const SolverTaskDto& other, std::optional<double> bounty_per_player) const;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const SolverTaskDto&) const = default;
  BOOST_DESCRIBE_CLASS(SolverTaskDto, (),
                       (Stacks, StacksArray, Flop, Rules, ExtraAllinPotForBetThreshold, NoDonkAfterCall, Lines,
                        Modifications, PushFoldLimit, AllinThreshold, RaiseAllinThreshold, BetAllinThreshold,
                        BetsRounding, PreflopBet, DeadPot, IPRange, OOPRange, Payouts, Rake, Roots, Control,
                        EffectivePrizePool, Version),
                       (), ())
};

}  // namespace quandrel
