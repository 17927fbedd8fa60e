/*
 * Cuts a solution into protobuf frames that can each be built on their own. The constructor only
 * plans: it lists slices of flop and turn nodes, street by street, and works out how many rivers
 * share a frame. `Fill` then maps an index to one of those slices or to a run of rivers, and
 * copies strategies, values or summaries into the message. It changes nothing but the frame it is
 * given, so indexes may be filled in any order.
 */
#include "engine/storage/format/solution_frames.h"

#include <algorithm>
#include <cmath>

#include "Proto/Domain.pb.h"
#include "calculator/strategy_container.h"
#include "engine/storage/format/solution_header.h"
#include "solver/accessor/river_runouts_backup.h"
#include "solver/backup/cfr_backup.h"

namespace quandrel {
namespace {

/// A node of the flop or the turn takes a few rows of up to 5 KB; a node of one river takes about 100 bytes.
constexpr size_t kStreetNodesPerFrame = 64;
constexpr size_t kRiverNodesPerFrame = 8192;

/// At most `count` items.
template <class T>
std::span<const T> Slice(std::span<const T> items, size_t first, size_t count) {
  // `first` must not exceed the size, or the subtraction wraps around. With 150 items and a count
  // of 64, the slices hold 64, 64 and 22.
  return items.subspan(first, std::min(count, items.size() - first));
}

void AddStrategy(const StrategyContainer& strategies, const Street& street, const StructureMeta& node,
                 StrategyContainerDto& target) {
  const std::optional<CfrPlusStrategy> strategy = strategies.TryGetStrategy(node, street.Runouts);
  if (!strategy) return;
  StrategyContainerStrategyDto& entry = *target.add_entries();
  entry.set_nodeid(node.Code);
  entry.set_runouts(street.Runouts.ToText());
  // Sized first, so that `CopyTo` can write straight into the message's own buffer.
  entry.mutable_content()->Resize(strategy->Size(), 0);
  strategy->CopyTo({entry.mutable_content()->mutable_data(), strategy->Size()});
}

void AddCounterfactuals(const CfrBackup& backup, const Street& street, const StructureMeta& node, BackupDto& target) {
  for (const Owner owner : kOwners) {
    const std::optional<std::span<const float>> values = backup.FindCounterfactual(street, node.Index, owner);
    if (!values) continue;
    CounterfactualDto& entry = *target.add_counterfactuals();
    entry.set_nodeid(node.Code);
    entry.set_owner(static_cast<OwnerDto>(owner));
    entry.set_runouts(street.Runouts.ToText());
    entry.mutable_content()->Add(values->begin(), values->end());
  }
}

void FillStreet(const CfrViewer::Data& solution, const Street& street, std::span<const int> nodes,
                SolverFrameDto& frame) {
  frame.set_name(ToStringSafe(street.Phase()));
  // The version alone keeps the frame from encoding to zero bytes, which a reader takes for the
  // end of the file, even if no node here has anything to store.
  frame.set_version(kFormatVersion);
  for (const int index : nodes) {
    const StructureMeta& node = solution.Static->Tree()[index].Meta;
    AddStrategy(*solution.Strategies, street, node, *frame.mutable_strategycontainer());
    AddCounterfactuals(*solution.Backup, street, node, *frame.mutable_backup());
  }
}

void AddPoints(const RiverData& river, const StructureTree& tree, Owner owner,
               google::protobuf::RepeatedPtrField<RiverDataPointDto>& target) {
  for (const int node : tree.NodesOf(Phase::River)) {
    const RiverData::Point point = river.GetPoint(node, owner);
    // A point is left out only if both numbers are missing; with one of them present, the other is
    // stored as NaN.
    if (std::isnan(point.Ev) && std::isnan(point.Equity)) continue;
    RiverDataPointDto& dto = *target.Add();
    dto.set_nodeid(tree[node].Meta.Code);
    dto.set_ev(point.Ev);
    dto.set_equity(point.Equity);
  }
}

void FillRiver(const RiverData& river, const StructureTree& tree, RiverDataDto& target) {
  target.set_runouts(river.Runouts().ToText());
  AddPoints(river, tree, Owner::IP, *target.mutable_ip());
  AddPoints(river, tree, Owner::OOP, *target.mutable_oop());
  // Every node gets an entry, even one without frequencies: entries carry no node id, so their
  // position is what ties them to the tree.
  for (int node = 0; node < tree.Count(); ++node) {
    const std::span<const float> frequencies = river.GetStrategy(node);
    target.add_strategies()->mutable_probabilities()->Add(frequencies.begin(), frequencies.end());
  }
}

}  // namespace

SolutionFrames::SolutionFrames(const CfrViewer::Data& solution) : solution_(solution) {
  const StructureTree& tree = solution.Static->Tree();
  for (const Phase phase : {Phase::Flop, Phase::Turn}) {
    for (const Street* street : solution.Static->Streets().StreetsOf(phase)) {
      for (size_t first = 0; first < tree.NodesOf(phase).size(); first += kStreetNodesPerFrame) {
        street_parts_.push_back({street, Slice(tree.NodesOf(phase), first, kStreetNodesPerFrame)});
      }
    }
  }
  if (!solution.RiverBackup) return;
  rivers_ = solution.RiverBackup->Data();
  // A tree of 3000 nodes gives 8192 / 3000 = 2 rivers a frame. One of more than 8192 nodes would
  // give 0, which is raised to 1 and so cannot break the division below.
  rivers_per_frame_ = std::max<size_t>(kRiverNodesPerFrame / tree.Count(), 1);
  // Rounds up: 5 rivers at 2 a frame take 3 frames. A backup without rivers still gets one frame,
  // which records that the backup exists.
  river_frame_count_ = std::max<size_t>((rivers_.size() + rivers_per_frame_ - 1) / rivers_per_frame_, 1);
}

void SolutionFrames::Fill(size_t index, SolverFrameDto& frame) const {
  if (index < street_parts_.size()) {
    return FillStreet(solution_, *street_parts_[index].Street, street_parts_[index].Nodes, frame);
  }
  RiverRunoutsBackupDto& backup = *frame.mutable_riverrunoutsbackup();
  // With 10 street parts and 2 rivers a frame, index 12 starts at river 4.
  const size_t first = (index - street_parts_.size()) * rivers_per_frame_;
  for (const RiverData* river : Slice(std::span(rivers_), first, rivers_per_frame_)) {
    FillRiver(*river, solution_.Static->Tree(), *backup.add_data());
  }
}

}  // namespace quandrel
