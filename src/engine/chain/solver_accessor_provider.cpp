/*
 * Joins a line of solutions into one provider: the last link becomes the activity, and the links
 * before it become entries that are open, being restored or empty. Accessors and river data are
 * routed to the newest entry that holds the node, while status, revision and EVs are drawn from
 * the whole line. Restores run as background flows, and so do EV updates while the solver is
 * active. The list of entries is fixed once Create returns; the cached EVs and their update flow
 * change later, under the mutex.
 */
#include "engine/chain/solver_accessor_provider.h"

#include <algorithm>

#include "engine/activity/cfr_viewer.h"
#include "engine/chain/cfr_static_builder_chain.h"
#include "engine/chain/chain_accessor.h"
#include "engine/chain/chain_evs.h"
#include "static/work/solver_clarification.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

using Link = SolverAccessorProvider::Link;
using Provider = ChainEntry::Provider;

/// All from one request, so that they share their street data.
std::vector<std::shared_ptr<const CfrStaticBuilder>> GetBuilders(std::span<const Link> line,
                                                                 const SolveContext& context,
                                                                 const ControlToken& control) {
  std::vector<CfrStaticBuilderChain::Link> keys;
  for (const Link& link : line) keys.push_back({link.Key});
  // An empty line gives a null chain and is rejected here, so Create may rely on a last link.
  return Preconditions::NotNull(CfrStaticBuilderChain::Create(keys, context, control.StopToken()), "line").Builders;
}

Completion<Provider> Opened(Provider provider) {
  Completion<Provider> opened;
  opened.TrySetResult(std::move(provider));
  return opened;
}

/// `cfr_static` may be null.
Completion<Provider> StartRestore(const CompoundTaskKey& key, const std::shared_ptr<const CfrStaticBuilder>& builder,
                                  const std::shared_ptr<const CfrStatic>& cfr_static,
                                  const CfrSolverActivity::Options& options) {
  // Everything is captured by copy, since the flow may outlive this call. A missing game is built
  // inside the flow, so the caller does not wait for it.
  return StartFlow([key, builder, cfr_static, store = options.Store, control = options.Control.Token()]() -> Provider {
    const auto viewer =
        store->TryRestore(key, *builder->Work(), cfr_static ? cfr_static : CfrStatic::Build(builder, control), control);
    return viewer ? CfrSolverActivity::Create(viewer) : nullptr;
  });
}

}  // namespace

std::shared_ptr<SolverAccessorProvider> SolverAccessorProvider::Create(std::span<const Link> line,
                                                                       const SolveContext& context,
                                                                       std::shared_ptr<const CfrViewer> restored,
                                                                       const CfrSolverActivity::Options& options) {
  const auto builders = GetBuilders(line, context, options.Control.Token());
  const std::shared_ptr<SolverAccessorProvider> chain(new SolverAccessorProvider());
  // All links but the last: a line of one link adds no ancestor and leaves `top_static_` null.
  for (size_t i = 0; i + 1 < line.size(); ++i) chain->AddAncestor(line[i], builders[i], options);

  const Link& main = line.back();
  chain->activity_ = restored
                         ? CfrSolverActivity::Create(std::move(restored), options.Control, options.Store)
                         : CfrSolverActivity::Create(SolverClarification::Create(main.Key, builders.back()->Work()),
                                                     builders.back(), options);
  // Added last, because searches from the back take it for the newest.
  chain->entries_.emplace_back(builders.back(), main.AllowData, Opened(chain->activity_));
  return chain;
}

void SolverAccessorProvider::AddAncestor(const Link& link, std::shared_ptr<const CfrStaticBuilder> builder,
                                         const CfrSolverActivity::Options& options) {
  const std::shared_ptr<const CfrViewer> viewer = link.Live ? link.Live->Viewer() : nullptr;
  const bool is_top = entries_.empty();
  // The first ancestor supplies the game of the whole line, even if it gives no data itself.
  if (is_top) top_static_ = viewer ? viewer->Static() : CfrStatic::Build(builder, options.Control.Token());

  // Completed with null, so nobody waits for it. If the link allows data, the entry still claims
  // its nodes and leaves them unanswered; if not, it holds no node and an older entry may answer.
  Completion<Provider> opened = Opened(nullptr);
  if (link.AllowData && viewer) {
    // An activity of the chain's own, so that disposing of either leaves the other alone.
    opened = Opened(CfrSolverActivity::Create(viewer));
  } else if (link.AllowData && options.Store) {
    opened = StartRestore(link.Key, builder, is_top ? top_static_ : nullptr, options);
  }
  entries_.emplace_back(std::move(builder), link.AllowData, std::move(opened));
}

bool SolverAccessorProvider::OpensWholeLine() const {
  return std::ranges::all_of(entries_, [](const ChainEntry& entry) { return !entry.AllowData || entry.Opened.Get(); });
}

// An ancestor still being restored counts as finished: the subtree answers at once, and the nodes above it wait.
HistoryStatus SolverAccessorProvider::Status() const {
  for (const ChainEntry& entry : entries_) {
    if (const std::exception_ptr failure = entry.Opened.Exception()) return StatusOfException(failure);
  }
  // A failed restore outranks the activity, which in turn outranks the ancestors.
  if (const HistoryStatus status = activity_->Status(); status != HistoryStatus::Finished) return status;
  for (const ChainEntry& entry : entries_) {
    const Provider provider = entry.GetIfOpen();
    const HistoryStatus status = provider ? provider->Status() : HistoryStatus::Finished;
    if (status != HistoryStatus::Finished) return status;
  }
  return HistoryStatus::Finished;
}

int64_t SolverAccessorProvider::Revision() const {
  int64_t revision = 0;
  for (const ChainEntry& entry : entries_) {
    // The 1 makes the opening of an entry count as a change: an activity at revision 4 gives 5
    // alone, and 6 once an ancestor at revision 0 is open beside it.
    if (const Provider provider = entry.GetIfOpen()) revision += provider->Revision() + 1;
  }
  return revision;
}

SolverStatistics SolverAccessorProvider::GetStatistics() const {
  SolverStatistics statistics = activity_->GetStatistics();
  statistics.Status = Status();
  statistics.Revision = Revision();
  statistics.Evs = GetEvs();
  statistics.IsLineOpening = std::ranges::any_of(
      entries_, [](const ChainEntry& entry) { return entry.AllowData && !entry.Opened.IsCompleted(); });
  return statistics;
}

std::optional<Pair<double>> SolverAccessorProvider::GetEvs() const {
  const int64_t revision = Revision();
  const bool is_solved = activity_->Viewer() != nullptr;
  const bool is_solving = IsActiveStatus(activity_->Status());
  std::unique_lock lock(mutex_);
  // Holds also when the last computation gave no EVs, so a line that has none is not computed
  // again until its revision changes.
  if (evs_.Revision == revision) return evs_.Evs;
  if (is_solved) {
    // UpdateEvs locks the same mutex, which is not recursive, so keeping it here would deadlock.
    lock.unlock();
    return UpdateEvs();
  }
  // Reading a solver waits for its pass, which the caller must not.
  if (is_solving && (!evs_update_ || evs_update_->IsCompleted())) {
    // At most one such flow runs at a time, and its own pointer keeps this object alive until it
    // ends. The caller gets the last known EVs meanwhile.
    evs_update_ = StartFlow([self = shared_from_this()] { self->UpdateEvs(); });
  }
  return evs_.Evs;
}

std::optional<Pair<double>> SolverAccessorProvider::UpdateEvs() const {
  // Braces evaluate from left to right, so the revision is read before the data. If a pass ends in
  // between, the result carries the older number and the next GetEvs computes again; in the other
  // order, old values could pass for current ones.
  const KnownEvs computed{Revision(), ComputeChainEvs(entries_)};
  const std::lock_guard lock(mutex_);
  // A slow computation must not replace a newer one: if revision 7 is stored, a late 6 goes to its
  // caller but is not kept.
  if (computed.Revision > evs_.Revision) evs_ = computed;
  return computed.Evs;
}

std::shared_ptr<const CfrStatic> SolverAccessorProvider::Static() const {
  return top_static_ ? top_static_ : activity_->Static();
}

std::shared_ptr<const ISolverAccessor> SolverAccessorProvider::GetAccessor(AccessorOptions options) const {
  // `options` is captured by value, because entries are opened after this call has returned.
  return std::make_shared<ChainAccessor>(
      Static(), entries_, [=](const ISolverAccessorProvider& provider) { return provider.GetAccessor(options); });
}

std::shared_ptr<const ISolverAccessor> SolverAccessorProvider::GetAccessorForRunouts(Runouts runouts) const {
  return std::make_shared<ChainAccessor>(Static(), entries_, [=](const ISolverAccessorProvider& provider) {
    return provider.GetAccessorForRunouts(runouts);
  });
}

std::shared_ptr<const StrategyLockContainer> SolverAccessorProvider::StrategyLock() const {
  return activity_->StrategyLock();
}

std::shared_ptr<const RiverRunoutsBackup> SolverAccessorProvider::GetRiverRunoutsBackup() const {
  return activity_->GetRiverRunoutsBackup();
}

std::shared_ptr<const RiverData> SolverAccessorProvider::FindRiverData(const StructureMeta& node,
                                                                       Runouts runouts) const {
  const auto holds = [&](const ChainEntry& entry) { return entry.Holds(node, runouts); };
  // Searches from the back, so that river data come from the same solution that ChainAccessor
  // would choose.
  const auto newest = std::find_if(entries_.rbegin(), entries_.rend(), holds);
  const Provider provider = newest == entries_.rend() ? nullptr : newest->Opened.Get();
  return provider ? provider->FindRiverData(node, runouts) : nullptr;
}

// Restores still running obey the activity's control, and so end too.
void SolverAccessorProvider::Dispose() {
  for (const ChainEntry& entry : entries_) {
    if (const Provider provider = entry.GetIfOpen()) provider->Dispose();
  }
}

}  // namespace quandrel
