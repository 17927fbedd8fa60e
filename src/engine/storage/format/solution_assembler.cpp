/*
 * Rebuilds a solution's strategies, counterfactuals and river data from stored frames. The
 * constructor makes the containers, `Apply` hands a frame's entries to one writer per kind, and
 * `Finish` checks that the strategies are complete and gives the containers out. A writer holds
 * its street's mutex while it stores, so writes to one street take turns. `Finish` takes no lock
 * and must therefore come after the last `Apply` has returned.
 */
#include "engine/storage/format/solution_assembler.h"

#include <cmath>

#include "Proto/Domain.pb.h"
#include "solver/accessor/river_runouts_backup.h"
#include "solver/backup/cfr_backup.h"
#include "solver/locks/strategy_lock_container.h"
#include "static/work/solver_clarification.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

// Strategies of these phases are allocated up front and required by `Finish`. Those of the river
// arrive with the river data instead.
constexpr Phase kStoredPhases[] = {Phase::Flop, Phase::Turn};

// A view and not a copy, so the message must outlive it.
std::span<const float> ToSpan(const google::protobuf::RepeatedField<float>& values) {
  return {values.data(), static_cast<size_t>(values.size())};
}

/// Null for a node that the tree lacks.
template <class Entry>
const StructureMeta* FindNode(const StructureTree& tree, const Entry& entry) {
  if (entry.nodeid().empty()) return tree.MetaAt(entry.nodeindex());
  const StructureMeta* node = tree.MetaByKey(entry.nodeid());
  // The node found counts only if its code is exactly the id that was asked for.
  return node && node->Code == entry.nodeid() ? node : nullptr;
}

void ReadPoints(const google::protobuf::RepeatedPtrField<RiverDataPointDto>& points, const StructureTree& tree,
                Owner owner, RiverData& river) {
  for (const RiverDataPointDto& point : points) {
    const int node = Preconditions::NotNull(FindNode(tree, point), "RiverDataPoint.Node").Index;
    const RiverData::Point earlier = river.GetPoint(node, owner);
    // NaN in both values marks a point that has not been set. The same node may still have one
    // point for each owner.
    Preconditions::IsTrue(std::isnan(earlier.Ev) && std::isnan(earlier.Equity), "RiverDataPoint.Node occurs once");
    river.SetPoint(node, owner, {point.ev(), point.equity()});
  }
}

}  // namespace

// Members are initialized in the order in which the class declares them. `static_` and
// `clarification_` must be declared before the members built from them, since the arguments have
// been moved from by then.
SolutionAssembler::SolutionAssembler(std::shared_ptr<const CfrStatic> cfr_static,
                                     std::shared_ptr<const SolverClarification> clarification,
                                     const ControlToken& control)
    : static_(std::move(cfr_static)),
      clarification_(std::move(clarification)),
      locks_(StrategyLockContainer::FromEntries(*static_->GetBuilder(), clarification_->Locks())),
      strategies_(std::make_shared<StrategyContainer>(static_)),
      backup_(std::make_shared<CfrBackup>(static_)),
      rivers_(std::make_shared<RiverRunoutsBackup>(static_)),
      streets_(static_->Streets().Streets().size()) {
  for (const Phase phase : kStoredPhases) {
    strategies_->Create(phase, control);
    for (const Street* street : static_->Streets().StreetsOf(phase)) {
      // One flag for each node of the whole tree, so that a node's index can be used directly,
      // though `Finish` looks at the decisions of the street's own phase alone.
      streets_[street->Index].HasStrategy.resize(static_->Tree().Count());
    }
  }
  // A file has the locked probabilities too, but does not say which they are.
  if (locks_) locks_->ApplyTo(*strategies_, control);
  backup_->Preallocate({.WithCumulatives = false});
}

void SolutionAssembler::Apply(const SolverFrameDto& frame) {
  for (const StrategyContainerStrategyDto& entry : frame.strategycontainer().entries()) ApplyStrategy(entry);
  for (const CounterfactualDto& entry : frame.backup().counterfactuals()) ApplyCounterfactual(entry);
  for (const RiverDataDto& river : frame.riverrunoutsbackup().data()) ApplyRiver(river);
  // A river section that is present but empty counts too, and `Finish` then returns an empty
  // backup rather than null.
  if (frame.has_riverrunoutsbackup()) has_rivers_ = true;
}

void SolutionAssembler::ApplyStrategy(const StrategyContainerStrategyDto& entry) {
  const StructureMeta* node = FindNode(static_->Tree(), entry);
  // An unknown node or a strategy without a place is passed over here. If a needed decision goes
  // without its strategy as a result, `Finish` raises.
  if (!node) return;
  const Runouts runouts = Runouts::Parse(entry.runouts());
  const std::optional<CfrPlusStrategy> strategy = strategies_->TryGetStrategy(*node, runouts);
  if (!strategy) return;
  StreetState& street = streets_[static_->Streets().Find(runouts, node->Phase)->Index];
  const std::lock_guard lock(street.Mutex);
  strategy->CopyFrom(ToSpan(entry.content()));
  // The constructor sized the flags for streets of the stored phases only, so this relies on
  // `TryGetStrategy` finding nothing for other phases.
  street.HasStrategy[node->Index] = true;
}

void SolutionAssembler::ApplyCounterfactual(const CounterfactualDto& entry) {
  // Stricter than for strategies: an unknown node is an error, while runouts without a street are
  // skipped.
  const StructureMeta& node = Preconditions::NotNull(FindNode(static_->Tree(), entry), "Counterfactual.Node");
  Preconditions::IsTrue(OwnerDto_IsValid(entry.owner()), "Counterfactual.Owner");
  const auto owner = static_cast<Owner>(entry.owner());
  const Street* street = static_->Streets().Find(Runouts::Parse(entry.runouts()), node.Phase);
  if (!street) return;
  // The content must have one value for each place in the owner's range on this street, which is
  // checked before anything is written.
  Preconditions::Equal(entry.content_size(), street->RangeSize(owner), "Counterfactual.Content.Count");
  const std::lock_guard lock(streets_[street->Index].Mutex);
  backup_->WriteCounterfactual(*street, node.Index, owner, ToSpan(entry.content()));
}

void SolutionAssembler::ApplyRiver(const RiverDataDto& dto) {
  const Street& street =
      Preconditions::NotNull(static_->Streets().Find(Runouts::Parse(dto.runouts()), Phase::River), "RiverData.Runouts");
  const std::lock_guard lock(streets_[street.Index].Mutex);
  RiverData& river = *rivers_->Add(street.Runouts);
  ReadPoints(dto.ip(), static_->Tree(), Owner::IP, river);
  ReadPoints(dto.oop(), static_->Tree(), Owner::OOP, river);
  // A strategy belongs to the node whose index is its position in the list, and an empty one only
  // keeps the count. Of three strategies with the second empty, nodes 0 and 2 are set.
  for (int node = 0; node < dto.strategies_size(); ++node) {
    const std::span<const float> frequencies = ToSpan(dto.strategies(node).probabilities());
    if (!frequencies.empty()) river.SetStrategy(node, frequencies);
  }
}

CfrViewer::Data SolutionAssembler::Finish() const {
  for (const Phase phase : kStoredPhases) {
    for (const Street* street : static_->Streets().StreetsOf(phase)) {
      for (const int node : static_->Tree().NodesOf(phase, StructureType::Range)) {
        Preconditions::IsTrue(streets_[street->Index].HasStrategy[node], "every decision has its strategy");
      }
    }
  }
  // The result shares its containers with this object, so a later `Apply` would change what was
  // handed out.
  return {.Static = static_,
          .Clarification = clarification_,
          .Strategies = strategies_,
          .Backup = backup_,
          .RiverBackup = has_rivers_ ? rivers_ : nullptr,
          .Locks = locks_};
}

}  // namespace quandrel
