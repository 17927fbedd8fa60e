#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/json/dto.h"
#include "domain/json/nullable_list.h"
#include "domain/task/game_history_dto.h"
#include "domain/task/lock_entry_dto.h"
#include "domain/task/mtt_settings_dto.h"
#include "domain/task/solver_meta_dto.h"
#include "domain/task/solver_task_dto.h"
#include "domain/user/batch_meta.h"
#include "domain/user/blind_structure.h"
#include "domain/user/tournament.h"

namespace quandrel {

/// The JSON form of `CompoundTaskKey`.
struct CompoundTaskKeyDto {
  std::optional<SolverTaskDto> Task;
  NullableList<LockEntryDto> Locks;
  std::optional<SolverMetaDto> Meta;
  std::optional<GameHistoryDto> GameHistory;
  std::optional<TournamentDto> Tournament;
  std::optional<BlindStructureDto> BlindStructure;
  std::optional<MttSettingsDto> MttSettings;
  std::optional<BatchMetaDto> BatchMeta;
  std::optional<int> Sizing;
  std::optional<bool> HasSmallBlind;
  std::optional<std::string> TargetExploitability;  ///< As the user wrote it, such as "1%".
  std::optional<bool> TreeEnhancer;
  std::optional<bool> Pure;
  std::optional<Guid> SourceId;  ///< Only for a key with roots: the entry that it solves again in part.

  /// Validates the task record, if there is one.
  void Validate() const;

  /// Fills this key's gaps from `other`, but for the locks, the switches and the source. The batch is always the
  /// other's, and the tournament members are dropped unless this key's task has payouts.
  CompoundTaskKeyDto MergeWith(const CompoundTaskKeyDto& other) const;

  /// Each entrant's share of the bounty pool; none for a tournament without one.
  static std::optional<double> KnockoutBountyPerPlayer(const TournamentDto& tournament);

  /// Out of line, so that the reader and writer of this large tree of records are compiled once.
  Json ToJson() const;
  static CompoundTaskKeyDto FromJson(const Json& node);

  /// The key text under which a solve is stored: its compact JSON.
  std::string ToString() const { return ToJson().ToString(); }
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const CompoundTaskKeyDto&) const = default;
  BOOST_DESCRIBE_CLASS(CompoundTaskKeyDto, (),
                       (Task, Locks, Meta, GameHistory, Tournament, BlindStructure, MttSettings, BatchMeta, Sizing,
                        HasSmallBlind, TargetExploitability, TreeEnhancer, Pure, SourceId),
                       (), ())
};

}  // namespace quandrel
