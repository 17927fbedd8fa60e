/*
 * Builds the tree of streets of a work in three steps: a street for each runout class, then the
 * lists and showdown data of each distinct board, then the links and mappers between parents and
 * children. Each step needs the one before it complete. A previous locator of the same spot is
 * returned whole or lends its boards, so a change of the fixed cards alone need not rebuild them
 * all.
 */
#include "static/street/street_locator.h"

#include <algorithm>

#include "static/work/solver_work.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

// Leaves out the fixed cards, which `Run` compares on their own: they do not change a board's
// lists or weights.
bool IsSameSpot(const SolverWork& a, const SolverWork& b) {
  return a.Flop() == b.Flop() && a.Range() == b.Range() && a.SuitSymmetry() == b.SuitSymmetry() &&
         a.StaticDataMode() == b.StaticDataMode();
}

// With only a turn card fixed the work's count is 1: the flop, at 0, gets no showdown data, while
// turns (1) and rivers (2) do.
bool NeedsStaticData(const SolverWork& work, Runouts runouts) { return runouts.Count() >= work.Runouts().Count(); }

std::shared_ptr<const StreetMeta> CreateMeta(const StreetLocatorLite& lite, Runouts runouts) {
  const SolverWork& work = *lite.Work();
  StreetMeta meta{lite.GetMetaLite(runouts)};
  for (const Owner owner : kOwners) {
    meta.Weights[owner].reserve(meta.Lite->RangeSize(owner));
    for (const Pocket pocket : meta.Lite->Pockets[owner]) meta.Weights[owner].push_back(work.Range()[owner][pocket]);
  }
  if (runouts.River) {
    meta.StaticData = std::make_unique<StaticDataRiver>(*meta.Lite);
  } else if (NeedsStaticData(work, runouts)) {
    meta.StaticData = std::make_unique<StaticData>(*meta.Lite, work.StaticDataMode());
  }
  return std::make_shared<const StreetMeta>(std::move(meta));
}

}  // namespace

std::shared_ptr<const StreetLocator> StreetLocator::Run(const StreetLocatorLite& lite,
                                                        std::shared_ptr<const StreetLocator> previous,
                                                        const ControlToken& token) {
  const SolverWork& work = *lite.Work();
  const bool is_same_spot = previous && IsSameSpot(*previous->work_, work);
  if (is_same_spot && previous->work_->Runouts() == work.Runouts()) return previous;
  return std::shared_ptr<const StreetLocator>(
      new StreetLocator(lite, is_same_spot ? previous->metas_ : MetasByBoard(), token));
}

StreetLocator::StreetLocator(const StreetLocatorLite& lite, const MetasByBoard& known, const ControlToken& token)
    : work_(lite.Work()), runouts_locator_(lite.RunoutsLocator()) {
  const auto classes = runouts_locator_->Classes();
  // `streets_` must reach its full size before the address of an element is taken, since growth
  // would move the elements. A street's index is also that of its class, which `LinkChildren`
  // relies on.
  for (const RunoutsNodeConvolution& node : classes) {
    streets_.push_back({static_cast<int>(streets_.size()), node.Representative()});
  }
  for (const Street& street : streets_) {
    by_runouts_[street.Runouts] = &street;
    by_phase_[street.Phase()].push_back(&street);
  }
  BuildMetas(lite, known, token);
  // Comes after the metas, as the mappers read the pocket lists of both streets. In a tree each
  // child has one parent, so the tasks write to separate streets.
  work_->Runner()->ForkJoin(streets_.size(), [&](size_t index) { LinkChildren(streets_[index], classes); });

  for (const Street& street : streets_) {
    Pair<int>& sizes = max_range_sizes_[street.Phase()];
    for (const Owner owner : kOwners) sizes[owner] = std::max(sizes[owner], street.RangeSize(owner));
  }
}

void StreetLocator::BuildMetas(const StreetLocatorLite& lite, const MetasByBoard& known, const ControlToken& token) {
  // The flop and the turns take longest, so they start first.
  std::vector<Runouts> missing;
  for (const Phase phase : kPostflopPhases) {
    for (const Street* street : by_phase_[phase]) {
      // The key is a set of cards, so 9s then Th and Th then 9s share one entry. The second order
      // finds it present and is not queued again.
      const auto [meta, is_new] = metas_.try_emplace(street->Runouts.ToCardsSet());
      if (!is_new) continue;
      const auto lent = known.find(meta->first);
      // A lent board must have showdown data exactly when this work needs it: the flop of a solve
      // with a fixed turn has none, and cannot serve a solve that starts on the flop.
      if (lent != known.end() && (lent->second->StaticData != nullptr) == NeedsStaticData(*work_, street->Runouts)) {
        meta->second = lent->second;
      } else {
        missing.push_back(street->Runouts);
      }
    }
  }
  work_->Runner()->ForkJoin(missing.size(), [&](size_t index) {
    token.ThrowIfCancellationRequested();
    // The keys are all in the map by now, so the tasks just fill separate entries. An insertion
    // here would need a lock.
    metas_.at(missing[index].ToCardsSet()) = CreateMeta(lite, missing[index]);
  });
  for (Street& street : streets_) street.Meta = metas_.at(street.Runouts.ToCardsSet());
}

void StreetLocator::LinkChildren(Street& parent, std::span<const RunoutsNodeConvolution> classes) {
  for (const int index : classes[parent.Index].Children) {
    Street& child = streets_[index];
    const std::vector<SuitMapper> suit_mappers = classes[index].GetSuitMappers();
    child.Mappers =
        MakePair([&](Owner owner) { return StreetMapper(parent.Pockets(owner), child.Pockets(owner), suit_mappers); });
    parent.Children.push_back(&child);
  }
}

const Street* StreetLocator::Find(Runouts runouts) const {
  const auto found = by_runouts_.find(runouts);
  return found == by_runouts_.end() ? nullptr : found->second;
}

// For the turn phase, a turn and river are cut to the turn, which is found if it represents its
// class.
const Street* StreetLocator::Find(Runouts runouts, Phase phase) const {
  const std::optional<Runouts> cut = runouts.TryGetForPhase(phase);
  return cut ? Find(*cut) : nullptr;
}

std::string StreetLocator::ToString() const {
  return ToStringHelper("StreetLocator")
      .AddNamed("StreetsByPhase", MakePhaseContainer([this](Phase phase) { return by_phase_[phase].size(); }))
      .AddNamed("RangeSizeForPoolingByPhaseAndOwner", max_range_sizes_)
      .ToString();
}

}  // namespace quandrel
