/*
 * Compiles the received builder programs of a phase and hero into segments that run on densely
 * numbered rows. ProgramCompiler first assigns nodes to drafts, then walks the received operations
 * in the order of a pass and gives each covered node's work to its draft, while SlotNumbers turns
 * received slots into rows as they turn up. At the end the leaves are listed and, on a river,
 * regrouped to fill the batches of the leaf kernels.
 */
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
  // Count() is read before the insertion, so a new slot gets the next free number and a known one
  // keeps its own: slots 40, 7, 40 give 0, 1, 0.
  int operator()(int slot) { return rows_.try_emplace(slot, Count()).first->second; }
  int Count() const { return static_cast<int>(rows_.size()); }

 private:
  std::unordered_map<int, int> rows_;
};

/// A segment's leaves while it is compiled, with the nodes that they stand for.
struct DraftLeaves {
  std::vector<int> Nodes;
  std::vector<LeafInstruction> Instructions;
};

// A fold is a showdown without deltas, and a batch of the leaf kernels costs the same however full it is.
void FillSpareLanes(DraftLeaves& showdowns, DraftLeaves& folds) {
  const int odd_folds = static_cast<int>(folds.Nodes.size() % kRowAlignment);
  // If a batch held 8, 13 showdowns and 11 folds would leave 3 odd folds, which fill the showdowns
  // up to 16 and save the folds a second batch. With 14 showdowns they would open a new batch
  // there, so they would stay.
  if (showdowns.Nodes.size() + odd_folds > static_cast<size_t>(PaddedSize(static_cast<int>(showdowns.Nodes.size()))))
    return;
  const auto move_last = [odd_folds](auto& from, auto& to) {
    to.insert(to.end(), from.end() - odd_folds, from.end());
    from.resize(from.size() - odd_folds);
  };
  move_last(folds.Nodes, showdowns.Nodes);
  move_last(folds.Instructions, showdowns.Instructions);
}

// Writing a batch's values costs a good part of its sweep, so folds pair only in whole batches. The showdowns with a
// partner go first, in the order of their partners.
void PairFolds(Segment& segment) {
  std::unordered_multimap<int, size_t> showdown_facing;
  for (size_t i = 0; i < segment.Showdowns.size(); ++i) showdown_facing.emplace(segment.Showdowns[i].Source, i);
  std::vector<std::pair<LeafInstruction, size_t>> pairs;
  for (const LeafInstruction& fold : segment.Folds) {
    const auto showdown = showdown_facing.find(fold.Source);
    if (showdown == showdown_facing.end()) continue;
    pairs.emplace_back(fold, showdown->second);
    // A showdown serves one fold at most, so it leaves the map once taken. A second fold with the
    // same source needs another showdown.
    showdown_facing.erase(showdown);
  }
  // With batches of 8, 19 pairs are cut to 16, and the last 3 folds stay in Folds to be evaluated
  // on their own.
  pairs.resize(pairs.size() / kRowAlignment * kRowAlignment);
  if (pairs.empty()) return;

  std::vector<LeafInstruction> showdowns;
  std::vector<bool> is_paired(segment.Showdowns.size());
  // Both lists grow together, so the partner at place i has the same source as the showdown at
  // place i.
  for (const auto& [fold, showdown] : pairs) {
    segment.Partners.push_back(fold);
    showdowns.push_back(segment.Showdowns[showdown]);
    is_paired[showdown] = true;
  }
  for (size_t i = 0; i < segment.Showdowns.size(); ++i) {
    if (!is_paired[i]) showdowns.push_back(segment.Showdowns[i]);
  }
  // A fold is recognised by its target row, which must therefore be unique among the segment's
  // folds.
  std::erase_if(segment.Folds, [&](const LeafInstruction& fold) {
    return std::ranges::find(segment.Partners, fold.Target, &LeafInstruction::Target) != segment.Partners.end();
  });
  segment.Showdowns = std::move(showdowns);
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
    // Must come first: DraftOf looks nodes up in segment_of_, and its pointers stay valid because
    // drafts_ does not grow after this step.
    AssignSegments();
    const StreetContainerMeta& reach = builder_.Storage.CumulativeContainers[Opponent(hero_)];
    const StreetContainerMeta& values = builder_.Storage.CounterfactualContainer;
    FindDecisions();
    AddJunctions(&Segment::Roots, tree_.SemiRoots(phase_), reach.RootSet, values.RootSet);
    AddMultiplies();
    AddJunctions(&Segment::Draws, tree_.NodesOf(phase_, StructureType::Draw), reach.DrawSet, values.DrawSet);
    AddLeaves(&Draft::Showdowns, StructureType::Confrontation, builder_.EvaluateLeaves[hero_].ConfrontationOperation);
    AddLeaves(&Draft::Folds, StructureType::Static, builder_.EvaluateLeaves[hero_].StaticOperation);
    AddAddUps();

    StreetProgram program;
    for (Draft& draft : drafts_) {
      if (phase_ == Phase::River) FillSpareLanes(draft.Showdowns, draft.Folds);
      // Comes after the spare lanes are filled, because it moves the instructions out of the
      // draft. Pairing may reorder them afterwards, since a Leaf names its value row and not a
      // place among the instructions.
      ListLeaves(draft);
      if (phase_ == Phase::River) PairFolds(draft.Work);
      program.Segments.push_back(std::move(draft.Work));
      // The largest need counts, not the sum: segments with 40 and 55 reach rows give 55.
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
    DraftLeaves Showdowns;
    DraftLeaves Folds;
  };

  /// A listener hears of the showdowns first, then of the folds.
  static void ListLeaves(Draft& draft) {
    for (const DraftLeaves* leaves : {&draft.Showdowns, &draft.Folds}) {
      for (size_t i = 0; i < leaves->Nodes.size(); ++i)
        draft.Work.Leaves.push_back({leaves->Nodes[i], leaves->Instructions[i].Target});
    }
    draft.Work.Showdowns = std::move(draft.Showdowns.Instructions);
    draft.Work.Folds = std::move(draft.Folds.Instructions);
  }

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
      // The subtree of a root is not split. Roots with 100, 20 and 30 covered leaves give one
      // segment of 120 and one of 30. The test for earlier leaves avoids a segment without leaves
      // before a root that exceeds the limit by itself.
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
        // First stays at the first covered node while Last moves on, which gives the lowest and
        // highest as long as NodesOf lists nodes in ascending order.
        range = {range ? range->First : node, node};
      }
    }
  }

  void AddJunctions(std::vector<Segment::Junction> Segment::*junctions, std::span<const int> nodes,
                    std::span<const int> reach_slots, std::span<const int> value_slots) {
    // The index counts left-out nodes too, so Position still matches a draw to its root on the
    // next street.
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
      // A received target gets a reach row even if the filter leaves out its child. Equal slots
      // get equal rows, so the received Offset still counts the leading children that share the
      // node's row.
      for (const int slot : received.Targets) operation.ChildSlots.push_back(draft->Reach(slot));
      operation.Kept = received.Offset;
      draft->Work.Multiply.push_back(std::move(operation));
    }
  }

  void AddLeaves(DraftLeaves Draft::*leaves, StructureType type, const EvaluateLeavesBuilder::Operation& received) {
    auto next_node = tree_.NodesOf(phase_, type).begin();
    const auto add = [&](int source, int target, ConfrontationEvs evs) {
      // Taken before the filter is asked, so a left-out leaf does not shift those after it. The
      // instructions must follow the order of NodesOf, with the basic ones before the extra ones.
      const int node = *next_node++;
      Draft* draft = DraftOf(node);
      if (!draft) return;
      (draft->*leaves).Nodes.push_back(node);
      (draft->*leaves).Instructions.push_back({draft->Reach(source), draft->Value(target), evs});
    };
    for (const auto [source, target, ev] : received.InstructionsBasic) {
      add(source, target, type == StructureType::Static ? ConfrontationEvs{.TieEv = ev} : ConfrontationEvs{ev, ev});
    }
    if (type == StructureType::Static) return;
    for (const auto& [source, target, evs] : received.InstructionsExtra) add(source, target, evs);
  }

  /// For a node whose slot is not its first child's. The villain's children after the first are added to what the
  /// node's row holds; the hero's value goes to the row of the first child that has one, as always.
  static void KeepApart(Segment::Operation& operation) {
    if (!operation.IsHero) {
      operation.ChildSlots.front() = operation.Slot;
      return;
    }
    // With child slots -1, 5 and 6 the node's value goes to row 5.
    const auto first = std::ranges::find_if(operation.ChildSlots, [](int slot) { return slot >= 0; });
    operation.Written = first == operation.ChildSlots.end() ? -1 : *first;
  }

  void AddAddUps() {
    for (const AddUpBuilder::Operation& received : builder_.AddUp[hero_].Operations) {
      Draft* draft = DraftOf(received.Node);
      if (!draft) continue;
      Segment::Operation operation{
          .Node = received.Node, .Slot = draft->Value(received.Target), .IsHero = received.IsHero};
      for (size_t action = 0; const int slot : received.Sources) {
        // The -1 holds the child's place, so an index into ChildSlots is still the action. A
        // left-out child's slot is not numbered here and so costs no row.
        const bool is_covered = filter_.AcceptsNode(tree_[received.Node].Meta.Children[action++]);
        operation.ChildSlots.push_back(is_covered && slot >= 0 ? draft->Value(slot) : -1);
      }
      // Compares the received slots, because the first child's entry in ChildSlots may already be
      // -1.
      if (received.Sources.front() != received.Target) KeepApart(operation);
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
