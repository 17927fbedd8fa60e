#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domain/api/solver_static.h"
#include "domain/history/history_record_dto.h"
#include "domain/history/history_status.h"
#include "engine/activity/error_report.h"
#include "engine/history/history_descriptor.h"
#include "engine/storage/solution_meta.h"

namespace quandrel {

class CfrSolverActivity;
class ISolverAccessorProvider;

/// What the host is shown for a status. `mode` is the one requested of the solution's activity.
ClientStatus ToClientStatus(HistoryStatus status, std::optional<SolverMode> mode = std::nullopt);

/// A snapshot of one history entry. It co-owns all that it refers to.
struct HistoryMeta {
  HistoryStatus Status = HistoryStatus::Unknown;
  std::optional<quandrel::ErrorReport> ErrorReport;
  bool IsRecordUnkept = false;  ///< `ErrorReport` says that the internal API has not kept the entry's record.
  std::shared_ptr<HistoryDescriptor> Descriptor;
  HistoryDescriptor::State State;
  std::shared_ptr<SolutionDescriptor> Solution;  ///< The live one of the normalised key, if any.
  std::optional<SolutionMeta> FileMeta;
  std::shared_ptr<const HistoryMeta> Parent;  ///< Null when `ParentId` names no entry.

  const HistoryRecord& History() const { return *State.Record; }
  const HistoryDescriptor::StaticData& Data() const { return *State.Data; }
  const Guid& Id() const { return History().Id; }
  const std::optional<Guid>& ParentId() const { return Data().ParentId; }
  bool Modified() const { return State.Modified; }

  /// These are null without a solution that has been activated.
  std::shared_ptr<ISolverAccessorProvider> ActivityProvider() const;
  std::shared_ptr<CfrSolverActivity> Activity() const;

  /// Neither waits for a solver or the network. The light record lacks `ParentId`, `SourceId`, `Key` and `Created`.
  HistoryRecordDto ToDto() const;
  HistoryRecordDto ToLightDto() const;

  /// Asks the internal API for the tree. An entry that is not prepared yet gives its history records only.
  /// One that starts inside another solution is shown in the top-level game.
  SolverStaticDto GetSolverStatic() const;

  /// The same for the game of `builder`.
  SolverStaticDto GetSolverStatic(const CfrStaticBuilder& builder) const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;
};

}  // namespace quandrel
