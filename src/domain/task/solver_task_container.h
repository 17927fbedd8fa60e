#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "domain/task/game_history_dto.h"
#include "domain/task/mtt_settings_dto.h"
#include "domain/task/solver_meta_dto.h"
#include "domain/user/batch_meta.h"
#include "domain/user/blind_structure.h"
#include "domain/user/tournament.h"

namespace quandrel {

/// Where a spot came from. It does not change the solution, yet belongs to the solve's identity.
struct SolverTaskContext {
  std::optional<SolverMetaDto> Meta;
  std::optional<GameHistoryDto> GameHistory;
  std::optional<TournamentDto> Tournament;
  std::optional<BlindStructureDto> BlindStructure;
  std::optional<MttSettingsDto> MttSettings;
  std::optional<BatchMetaDto> BatchMeta;
  std::optional<bool> HasSmallBlind;
  std::optional<int> Sizing;

  bool operator==(const SolverTaskContext&) const = default;

  BOOST_DESCRIBE_CLASS(SolverTaskContext, (),
                       (Meta, GameHistory, Tournament, BlindStructure, MttSettings, BatchMeta, HasSmallBlind, Sizing),
                       (), ())
};

/// A frozen context, which compares by its canonical text. Keys share it.
class SolverTaskContainer : public SolverTaskContext {
 public:
  /// Null when every member is absent.
  static std::shared_ptr<const SolverTaskContainer> NullIfEmpty(SolverTaskContext context);

  /// The compact JSON of the members. It is written when first asked for: that of a batch holds all its flops.
  const std::string& CanonicalText() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const SolverTaskContainer& other) const {
    return this == &other || CanonicalText() == other.CanonicalText();
  }

 private:
  explicit SolverTaskContainer(SolverTaskContext context);

  mutable std::once_flag written_;
  mutable std::string canonical_text_;
};

}  // namespace quandrel
