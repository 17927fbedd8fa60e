#include "engine/history/history_meta.h"

#include <chrono>

#include "engine/activity/cfr_solver_activity.h"
#include "engine/chain/cfr_static_builder_chain.h"
#include "engine/history/game_description.h"
#include "engine/history/solution_descriptor.h"
#include "engine/sizing/auto_builder_activity.h"
#include "engine/sizing/auto_rules.h"
#include "solver/exploitability/exploitability.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

/// In all that follows, `statistics` is empty for an entry without an activity.
const Exploitability* ExploitabilityOf(const HistoryMeta& meta, const SolverStatistics& statistics) {
  if (statistics.Exploitability) return statistics.Exploitability.get();
  return meta.FileMeta ? meta.FileMeta->Exploitability.get() : nullptr;
}

/// What the solution gives, else what the record kept: a solve measures them, and a listing never hides the record's.
std::optional<Pair<double>> EvsOf(const HistoryMeta& meta, const SolverStatistics& statistics) {
  if (statistics.Evs) return statistics.Evs;
  const Exploitability* exploitability = ExploitabilityOf(meta, statistics);
  const std::optional<CompoundTaskKey>& key = meta.History().Key;
  const SolverTask* task = key && key->Task ? &*key->Task : nullptr;
  const std::shared_ptr<CfrSolverActivity> activity = meta.Activity();
  const std::shared_ptr<const CfrStaticBuilder> builder = activity ? activity->Builder() : nullptr;
  // A subtree has the figures of the whole game only through the solutions above it, and its record keeps those that
  // it was solved with. A file read without its tree gives an estimate at most, and only for a whole game.
  const std::optional<Pair<double>> evs = exploitability ? exploitability->GetEvs(task, builder.get()) : std::nullopt;
  return evs ? evs : meta.History().Evs;
}

std::optional<uint64_t> MemoryRequiredOf(const HistoryMeta& meta, const SolverStatistics& statistics) {
  if (meta.FileMeta) return meta.FileMeta->MemoryRequired;
  if (meta.History().MemoryRequired) return meta.History().MemoryRequired;
  if (meta.Data().CfrStaticBuilder) return meta.Data().CfrStaticBuilder->SizeOf;
  return statistics.SizeOf;
}

std::optional<int> TreeSizeOf(const HistoryMeta& meta, const SolverStatistics& statistics) {
  if (statistics.Tree) return statistics.Tree->Count();
  if (meta.FileMeta) return meta.FileMeta->TreeSize;
  if (meta.Data().CfrStaticBuilder) return meta.Data().CfrStaticBuilder->Tree().Count();
  return meta.History().TreeSize;
}

void AddStatus(const HistoryMeta& meta, const SolverStatistics& statistics, HistoryRecordDto& dto) {
  // A host reads a finished entry at once, but nothing of a file can be read before all of it is. Nor has a solve of a
  // subtree the figures of the whole game before every solution of its line has been read back.
  const bool is_unreadable = meta.Status == HistoryStatus::Loading && !meta.ActivityProvider();
  const bool lacks_figures = meta.Status == HistoryStatus::Finished && statistics.IsLineOpening;
  const HistoryStatus shown = is_unreadable || lacks_figures ? HistoryStatus::Initializing : meta.Status;
  dto.ClientStatus = ToStringSafe(ToClientStatus(shown, statistics.RequestedMode));
  dto.HistoryStatus = ToStringSafe(lacks_figures ? HistoryStatus::Loading : meta.Status);
  if (statistics.RequestedMode) dto.RequestedMode = ToStringSafe(*statistics.RequestedMode);
  const std::optional<ErrorReport>& report = meta.ErrorReport ? meta.ErrorReport : statistics.ErrorReport;
  if (report && report->ErrorReportDto) dto.ErrorCode = report->ErrorReportDto->ErrorCode;
  // Only a finished solution that could not be saved, and a record that was not kept, tell their failure here; any
  // other's is in its report.
  if (report && report->Exception && (meta.Status == HistoryStatus::Finished || meta.IsRecordUnkept)) {
    dto.Exception = std::string(Trim(ToStringWithData(report->Exception)));
  }
  if (const auto sizing = meta.Data().AutoBuilderActivityReference.lock()) {
    dto.AutoBuilderProgress = sizing->Log().ToDto();
  }
}

void AddResult(const HistoryMeta& meta, const SolverStatistics& statistics, HistoryRecordDto& dto) {
  if (const Exploitability* exploitability = ExploitabilityOf(meta, statistics)) {
    dto.Exploitability = exploitability->Value();
    dto.ExploitabilityRelative = exploitability->Value() / exploitability->Scale();
  }
  dto.Time = statistics.Time;
  if (!dto.Time && meta.FileMeta) dto.Time = meta.FileMeta->Time;
  const std::optional<Pair<double>> evs = EvsOf(meta, statistics);
  if (evs) {
    dto.IpEv = evs->IP;
    dto.OopEv = evs->OOP;
  }
  // The housekeeping moves them into the record once the solve has finished; a subtree's record has them from its save.
  meta.Descriptor->Update([&](HistoryDescriptor::State& state) { state.Evs = evs; });
}

SolverStaticDto WithHistoryRecords(const HistoryMeta& meta, SolverStaticDto dto) {
  dto.HistoryRecord = meta.ToDto();
  if (meta.Parent) dto.ParentHistoryRecord = meta.Parent->ToDto();
  return dto;
}

}  // namespace

ClientStatus ToClientStatus(HistoryStatus status, std::optional<SolverMode> mode) {
  using enum HistoryStatus;
  switch (status) {
    case Unknown:
      return ClientStatus::Unknown;
    case Preparation:
      return ClientStatus::Preparation;
    case Creating:
    case Created:
    case Initializing:
      return ClientStatus::Initializing;
    case Ready:
    case Running:
      if (!mode) return ClientStatus::Abandoned;
      return IsStopMode(*mode) ? ClientStatus::Paused : ClientStatus::Running;
    case Finalizing:
      return ClientStatus::Running;
    case Saving:
    case Loading:
    case Finished:
    case File:
      return ClientStatus::Finished;
    case Cancelled:
    case Abandoned:
      return ClientStatus::Abandoned;
    case Failed:
      return ClientStatus::Failed;
    case Enqueued:
      return ClientStatus::Enqueued;
  }
  throw UnmatchedValueException(ToStringSafe(status));
}

std::shared_ptr<ISolverAccessorProvider> HistoryMeta::ActivityProvider() const {
  return Solution ? Solution->ActivityProvider() : nullptr;
}

std::shared_ptr<CfrSolverActivity> HistoryMeta::Activity() const { return Solution ? Solution->Activity() : nullptr; }

HistoryRecordDto HistoryMeta::ToLightDto() const {
  const HistoryRecord& record = History();
  const std::shared_ptr<ISolverAccessorProvider> provider = ActivityProvider();
  const SolverStatistics statistics = provider ? provider->GetStatistics() : SolverStatistics();

  HistoryRecordDto dto{.Id = record.Id,
                       .Calculated = record.Calculated,
                       .Accessed = record.Accessed,
                       .Frozen = record.Frozen,
                       .MemoryRequired = MemoryRequiredOf(*this, statistics),
                       .TreeSize = TreeSizeOf(*this, statistics)};
  AddStatus(*this, statistics, dto);
  AddResult(*this, statistics, dto);
  if (provider) {
    dto.RunningMs = std::chrono::duration_cast<std::chrono::milliseconds>(statistics.RunningStopwatch).count();
    dto.Revision = std::to_string(provider->Revision());
  }
  if (FileMeta) dto.FileSize = FileMeta->FileSize;
  if (record.Key) dto.EffectivePrizePool = record.Key->Task ? record.Key->Task->EffectivePrizePool.value_or(1) : 1;
  return dto;
}

HistoryRecordDto HistoryMeta::ToDto() const {
  HistoryRecordDto dto = ToLightDto();
  if (Parent) dto.ParentId = Parent->Id();
  dto.SourceId = History().SourceId;
  dto.Created = History().Created;
  if (const auto key = MergeResolvedRules(History().Key, History().NormalizedKey)) dto.Key = key->ToDto();
  return dto;
}

SolverStaticDto HistoryMeta::GetSolverStatic() const {
  const std::shared_ptr<const CfrStaticBuilderChain>& chain = Data().CfrStaticBuilders;
  return chain ? GetSolverStatic(*chain->Builders.front()) : WithHistoryRecords(*this, {});
}

SolverStaticDto HistoryMeta::GetSolverStatic(const CfrStaticBuilder& builder) const {
  return WithHistoryRecords(*this, DescribeGame(builder));
}

std::string HistoryMeta::ToString() const {
  return RecordText("HistoryMeta")
      .Add("Status", ToStringSafe(Status))
      .Add("ErrorReport", ErrorReport)
      .Add("HistoryDescriptor", Descriptor)
      .Add("Solution", Solution)
      .Add("FileMeta", FileMeta)
      .Add("Parent", Parent)
      .ToString();
}

std::string HistoryMeta::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("HistoryMeta", indent)
      .Append(Status, "Status")
      .Append(ParentId(), "ParentId")
      .Append(Descriptor, "HistoryDescriptor")
      .Append(ErrorReport, "ErrorReport")
      .Append(Solution, "Solution")
      .Append(FileMeta, "FileMeta")
      .ToString();
}

}  // namespace quandrel
