#include "calculator/calculator_operations.h"

#include <algorithm>
#include <unordered_map>

namespace quandrel {
namespace {

// Enough to keep the lanes of the leaf kernels full, while a segment's rows still fit a core's second-level cache.
constexpr int kLeavesPerSegment = 128;

/// Gives the received slots of one segment new numbers, in the order in which they are met.
class SlotNumbers {
 public:
  int operator()(int slot) { return rows_.try_emplace(slot, Count()).first->second; }
  int Count() const { return static_cast<int>(rows_.size()); }

 private:
  std::unordered_map<int, int> rows_;
};

// A fold is a showdown without deltas, and a batch of the leaf kernels costs the same however full it is.
void FillSpareLanes(Segment& segment) {
  const int showdowns = static_cast<int>(segment.Showdowns.Nodes.size());
  const int odd_folds = static_cast<int>(segment.Folds.Nodes.size() % kRowAlignment);
  if (showdowns + odd_folds > PaddedSize(showdowns)) return;
  const auto move_last = [odd_folds](auto& from, auto& to) {
    to.insert(to.end(), from.end() - odd_folds, from.end());
    from.resize(from.size() - odd_folds);
  };
  move_last(segment.Folds.Nodes, segment.Showdowns.Nodes);
  move_last(segment.Folds.Instructions, segment.Showdowns.Instructions);
}

class ProgramCompiler {
 public:
  ProgramCompiler(const CfrStatic& cfr_static, const TreeFilter& filter, Phase phase, Owner hero)
      : tree_(cfr_static.Tree()),
        filter_(filter),
        builder_(cfr_static.Programs().Builders[phase]),
        phase_(phase),
        hero_(hero) {}

  StreetProgram Compile() {
    AssignSegments();
    const StreetContainerMeta& reach = builder_.Storage.CumulativeContainers[Opponent(hero_)];
    const StreetContainerMeta& values = builder_.Storage.CounterfactualContainer;
    FindDecisions();
    AddJunctions(&Segment::Roots, tree_.SemiRoots(phase_), reach.RootSet, values.RootSet);
    AddMultiplies();
    AddJunctions(&Segment::Draws, tree_.NodesOf(phase_, StructureType::Draw), reach.DrawSet, values.DrawSet);
    AddLeaves(&Segment::Showdowns, StructureType::Confrontation, builder_.EvaluateLeaves[hero_].ConfrontationOperation);
    AddLeaves(&Segment::Folds, StructureType::Static, builder_.EvaluateLeaves[hero_].StaticOperation);
    AddAddUps();

    StreetProgram program;
    for (Draft& draft : drafts_) {
      if (phase_ == Phase::River) FillSpareLanes(draft.Work);
      program.Segments.push_back(std::move(draft.Work));
      program.ReachRows = std::max(program.ReachRows, draft.Reach.Count());
      program.ValueRows = std::max(program.ValueRows, draft.Value.Count());
    }
    return program;
  }

 private:
  struct Draft {
    Segment Work;
    SlotNumbers Reach;
    SlotNumbers Value;
  };

  /// Null for a node that the filter leaves out.
  Draft* DraftOf(int node) { return filter_.AcceptsNode(node) ? &drafts_[segment_of_[node]] : nullptr; }

  void AssignSegments() {
    segment_of_.resize(tree_.Count());
    drafts_.resize(1);
    if (phase_ != Phase::River) return;
    for (int leaves = 0; const int root : tree_.SemiRoots(phase_)) {
      const std::vector<const StructureNode*> nodes = tree_[root].SelfAndDescendants();
      const auto is_covered_leaf = [&](const auto* node) {
        return node->Meta.IsLeaf() && filter_.AcceptsNode(node->Index);
      };
      const int added = static_cast<int>(std::ranges::count_if(nodes, is_covered_leaf));
      if (leaves > 0 && leaves + added > kLeavesPerSegment) {
        drafts_.emplace_back();
        leaves = 0;
      }
      leaves += added;
      for (const StructureNode* node : nodes) segment_of_[node->Index] = drafts_.size() - 1;
    }
  }

  void FindDecisions() {
    for (const Owner owner : kOwners) {
      for (const int node : tree_.NodesOf(phase_, owner)) {
        Draft* draft = DraftOf(node);
        if (!draft) continue;
        std::optional<Segment::NodeRange>& range = draft->Work.Decisions[owner];
        range = {range ? range->First : node, node};
      }
    }
  }

  void AddJunctions(std::vector<Segment::Junction> Segment::*junctions, std::span<const int> nodes,
                    std::span<const int> reach_slots, std::span<const int> value_slots) {
    for (int i = 0; i < std::ssize(nodes); ++i) {
      Draft* draft = DraftOf(nodes[i]);
      if (draft)
        (draft->Work.*junctions).push_back({i, nodes[i], draft->Reach(reach_slots[i]), draft->Value(value_slots[i])});
    }
  }

  void AddMultiplies() {
    for (const MultiplyBuilder::Operation& received : builder_.Multiply[Opponent(hero_)].Operations) {
      Draft* draft = DraftOf(received.Node);
      if (!draft) continue;
      Segment::Operation operation{received.Node, draft->Reach(received.Source)};
      for (const int slot : received.Targets) operation.ChildSlots.push_back(draft->Reach(slot));
      draft->Work.Multiply.push_back(std::move(operation));
    }
  }

  void AddLeaves(Segment::LeafOperation Segment::*leaves, StructureType type,
                 const EvaluateLeavesBuilder::Operation& received) {
    auto next_node = tree_.NodesOf(phase_, type).begin();
    const auto add = [&](int source, int target, ConfrontationEvs evs) {
      const int node = *next_node++;
      Draft* draft = DraftOf(node);
      if (!draft) return;
      (draft->Work.*leaves).Nodes.push_back(node);
      (draft->Work.*leaves).Instructions.push_back({draft->Reach(source), draft->Value(target), evs});
    };
    for (const auto [source, target, ev] : received.InstructionsBasic) {
      add(source, target, type == StructureType::Static ? ConfrontationEvs{.TieEv = ev} : ConfrontationEvs{ev, ev});
    }
    if (type == StructureType::Static) return;
    for (const auto& [source, target, evs] : received.InstructionsExtra) add(source, target, evs);
  }

  void AddAddUps() {
    for (const AddUpBuilder::Operation& received : builder_.AddUp[hero_].Operations) {
      Draft* draft = DraftOf(received.Node);
      if (!draft) continue;
      Segment::Operation operation{
          .Node = received.Node, .Slot = draft->Value(received.Target), .IsHero = received.IsHero};
      for (size_t action = 0; const int slot : received.Sources) {
        const bool is_covered = filter_.AcceptsNode(tree_[received.Node].Meta.Children[action++]);
        operation.ChildSlots.push_back(is_covered && slot >= 0 ? draft->Value(slot) : -1);
      }
      draft->Work.AddUp.push_back(std::move(operation));
    }
  }

  const StructureTree& tree_;
  const TreeFilter& filter_;
  const StreetCalculatorBuilder& builder_;
  Phase phase_;
  Owner hero_;
  std::vector<size_t> segment_of_;  ///< By node.
  std::vector<Draft> drafts_;
};

}  // namespace

CalculatorOperations::CalculatorOperations(const CfrStatic& cfr_static, const TreeFilter& filter) {
  for (const Phase phase : kPostflopPhases) {
    programs_[phase] = MakePair([&](Owner hero) { return ProgramCompiler(cfr_static, filter, phase, hero).Compile(); });
  }
}

}  // namespace quandrel
