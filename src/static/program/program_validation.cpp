/*
 * Checks a solver's programs and shifts against the betting tree, and throws at the first
 * mismatch. For each postflop phase, a validator first checks the street's storage containers,
 * then compares each player's three programs with them. That order matters, because a program's
 * slot is judged only by the container's entry for the same node. Within a program, the set and
 * order of its nodes are checked before those nodes are used to look anything up.
 */
#include "static/program/program_validation.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace quandrel {
namespace {

/// Each slot costs a vector, so a reply must not name one far beyond what its street can use. The river's one block
/// holds the values and both reaches.
constexpr int64_t kMaxSlotsPerNode = 4;

/// Once a container's own slots are checked, this also keeps `slot` in range.
void CheckSlot(int slot, const StreetContainerMeta& container, int node, std::string_view what) {
  // `at` throws `std::out_of_range`, not a precondition failure, for a node without an entry, so
  // the container's coverage of the street has to be checked earlier.
  Preconditions::Equal(slot, container.Storage.at(node), what);
}

void CheckSlots(std::span<const int> slots, const StreetContainerMeta& container, std::span<const int> nodes,
                std::string_view what) {
  // Slots and nodes pair up by position, so the lengths must agree before the loop indexes
  // `nodes`.
  if (slots.size() != nodes.size()) Preconditions::FailWith(what, slots.size(), " slots for ", nodes.size(), " nodes");
  for (size_t i = 0; i < slots.size(); ++i) CheckSlot(slots[i], container, nodes[i], what);
}

void CheckFinite(std::initializer_list<float> values, std::string_view what) {
  for (const float value : values) Preconditions::Finite(value, what);
}

/// Checks the programs of one street.
class StreetValidator {
 public:
  // Keeps references to the tree and the storage, so both must outlive the validator. Checking the
  // containers here means that no `Check` can run against an unchecked one.
  StreetValidator(const StructureTree& tree, Phase phase, const StreetCalculatorStorageBuilder& storage)
      : tree_(tree), phase_(phase), reach_(storage.CumulativeContainers), values_(storage.CounterfactualContainer) {
    for (const StreetContainerMeta* container : {&reach_.IP, &reach_.OOP, &values_}) CheckContainer(*container);
    // Values and reach share one block of the cumulative size on the river, so 12 value slots
    // beside 10 reach slots would run past its end.
    if (phase == Phase::River) {
      Preconditions::AtMost(storage.CounterfactualSize(), storage.CumulativeSize(), "river's value slots");
    }
  }

  void Check(const MultiplyBuilder& program, Owner owner) const {
    // Has to come first: it proves that each `Node` is a valid index, which the loop then uses on
    // the tree.
    CheckDecisions(program.Operations, tree_.NodesOf(phase_, owner), Order::TopDown, "Multiply.Operations");
    for (const MultiplyBuilder::Operation& operation : program.Operations) {
      CheckSlot(operation.Source, reach_[owner], operation.Node, "Multiply.Source");
      CheckSlots(operation.Targets, reach_[owner], tree_[operation.Node].Meta.Children, "Multiply.Targets");
    }
  }

  void Check(const EvaluateLeavesBuilder& program, Owner owner) const {
    Preconditions::Equal(program.StaticOperation.InstructionsExtra.size(), 0, "StaticOperation.InstructionsExtra");
    CheckLeaves(program.ConfrontationOperation, StructureType::Confrontation, owner);
    CheckLeaves(program.StaticOperation, StructureType::Static, owner);
  }

  void Check(const AddUpBuilder& program, Owner owner) const {
    // Covers the decisions of both players, unlike the multiply program, which has only the
    // owner's; `IsHero` tells them apart.
    CheckDecisions(program.Operations, tree_.NodesOf(phase_, StructureType::Range), Order::BottomUp,
                   "AddUp.Operations");
    for (const AddUpBuilder::Operation& operation : program.Operations) {
      const StructureNode& node = tree_[operation.Node];
      Preconditions::Equal(operation.IsHero, node.IsOwnedBy(owner), "AddUp.IsHero");
      Preconditions::Equal(operation.Sources.size(), node.Children.size(), "AddUp.Sources.Length");
      for (size_t i = 0; i < operation.Sources.size(); ++i) {
        // A negative source passes unchecked, yet keeps its place: in {3, -1, 5}, 3 is compared
        // with the first child's slot and 5 with the third's.
        if (operation.Sources[i] >= 0) CheckSlot(operation.Sources[i], values_, node.Meta.Children[i], "AddUp.Sources");
      }
      CheckSlot(operation.Target, values_, operation.Node, "AddUp.Target");
    }
  }

 private:
  enum class Order { TopDown, BottomUp };

  void CheckContainer(const StreetContainerMeta& container) const {
    const std::span<const int> nodes = tree_.NodesOf(phase_);
    // Equal counts, with every node found below, leave no room for an entry that belongs to
    // another street.
    Preconditions::Equal(container.Storage.size(), nodes.size(), "Storage.Count");
    for (const int node : nodes) {
      const auto entry = container.Storage.find(node);
      if (entry == container.Storage.end()) Preconditions::FailWith("Storage", "node #", node, " has no slot");
      // A street of 10 nodes may use slots 0 to 39.
      Preconditions::InRange<int64_t>(entry->second, 0, kMaxSlotsPerNode * std::ssize(nodes) - 1, "Storage.Value");
    }
    // The sets are compared with `Storage`, so they wait until the loop has found every node in
    // it.
    CheckSlots(container.StaticSet, container, tree_.NodesOf(phase_, StructureType::Static), "StaticSet");
    CheckSlots(container.ConfrontationSet, container, tree_.NodesOf(phase_, StructureType::Confrontation),
               "ConfrontationSet");
    CheckSlots(container.DrawSet, container, tree_.NodesOf(phase_, StructureType::Draw), "DrawSet");
    CheckSlots(container.RootSet, container, tree_.SemiRoots(phase_), "RootSet");
  }

  /// Each of `decisions` has one operation, which comes after those of its ancestors or after those of its descendants.
  template <class Operation>
  void CheckDecisions(const std::vector<Operation>& operations, std::span<const int> decisions, Order order,
                      std::string_view what) const {
    // With equal counts, a repeated or foreign node must leave some decision without a step, which
    // the second loop reports.
    Preconditions::Equal(operations.size(), decisions.size(), what);
    // Steps count from the top down and start at 1, which leaves 0 for a node without an operation.
    std::vector<int> steps(tree_.Count());
    const int count = static_cast<int>(operations.size());
    for (int i = 0; i < count; ++i) {
      // The range check comes before the node indexes `steps`.
      const int node = Preconditions::InRange(operations[i].Node, 0, tree_.Count() - 1, what);
      // Three operations get steps 1, 2, 3 from the top down, or 3, 2, 1 from the bottom up.
      // Either way a parent must have a smaller step than its descendants, so one comparison
      // serves both orders.
      steps[node] = order == Order::TopDown ? i + 1 : count - i;
    }
    for (const int node : decisions) {
      if (steps[node] == 0) Preconditions::FailWith(what, "node #", node, " has no operation");
    }
    // A node without an operation takes its parent's step, so that the order is also checked across it.
    for (const int node : tree_.NodesOf(phase_)) {
      // Relies on `NodesOf` listing parents before children, so that the parent's step is already
      // filled in. A node that starts a segment has nothing above it to wait for.
      const int above = tree_[node].StartsSegment() ? 0 : steps[tree_[node].Parent->Index];
      if (steps[node] == 0) steps[node] = above;
      // If a decision has step 2, a child without an operation takes 2 as well, and a grandchild
      // with step 1 fails here. Equal steps pass, since they only come from inheriting.
      if (steps[node] < above) Preconditions::FailWith(what, "node #", node, " is out of order");
    }
  }

  void CheckLeaves(const EvaluateLeavesBuilder::Operation& operation, StructureType type, Owner owner) const {
    Preconditions::Equal(operation.Owner, owner, "EvaluateLeaves.Owner");
    Preconditions::Equal(operation.IsConfrontation, type == StructureType::Confrontation, "IsConfrontation");
    const std::span<const int> leaves = tree_.NodesOf(phase_, type);
    // Also keeps the iterator below from running past the last leaf.
    Preconditions::Equal(operation.InstructionsBasic.size() + operation.InstructionsExtra.size(), leaves.size(),
                         "Instructions.Length");
    // The lambda owns the iterator, and both loops share it. With 3 basic and 2 extra
    // instructions, the extra ones are compared with the fourth and fifth leaves. It advances only
    // in the second check, so source and target are held against the same leaf.
    auto check_next_leaf = [&, leaf = leaves.begin()](int source, int target) mutable {
      CheckSlot(source, reach_[Opponent(owner)], *leaf, "Instruction.Source");
      CheckSlot(target, values_, *leaf++, "Instruction.Target");
    };
    for (const auto& [source, target, ev] : operation.InstructionsBasic) {
      check_next_leaf(source, target);
      CheckFinite({ev}, "Instruction.Ev");
    }
    for (const auto& [source, target, evs] : operation.InstructionsExtra) {
      check_next_leaf(source, target);
      CheckFinite({evs.DeltaWinEv, evs.DeltaLoseEv, evs.TieEv}, "Instruction.Evs");
    }
  }

  const StructureTree& tree_;
  Phase phase_;
  const Pair<StreetContainerMeta>& reach_;
  const StreetContainerMeta& values_;
};

}  // namespace

void ValidatePrograms(const CfrCalculatorBuilder& programs, const StructureTree& tree) {
  for (const Phase phase : kPostflopPhases) {
    const StreetCalculatorBuilder& street = programs.Builders[phase];
    // Construction already checks the containers, so it must precede the calls below.
    const StreetValidator validator(tree, phase, street.Storage);
    for (const Owner owner : kOwners) {
      validator.Check(street.Multiply[owner], owner);
      validator.Check(street.EvaluateLeaves[owner], owner);
      validator.Check(street.AddUp[owner], owner);
    }
  }
}

void ValidateShifts(const StructureEvs& evs, const StructureTree& tree) {
  for (const Owner owner : kOwners) {
    // A longer vector is accepted, and its surplus entries must be finite too. The minimum keeps
    // the `at` calls of `StructureEvs` in range for every node of the tree.
    Preconditions::AtLeast(std::ssize(evs.Shifts[owner]), tree.Count(), "Shifts.Length");
    for (const Pair<float>& shift : evs.Shifts[owner]) CheckFinite({shift.IP, shift.OOP}, "Shifts");
  }
}

}  // namespace quandrel
