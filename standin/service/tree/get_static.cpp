/*
 * Turns a betting tree into flat programs that calculate one postflop street at a time. For each
 * phase a writer picks out the street's nodes, numbers slots for their values and for each
 * player's reach, and then writes the storage maps and the three programs in terms of those slots.
 * The numbering is finished in the constructor, before Write reads it. Parents must come before
 * their children in the tree, because reach is passed down in that order and values are gathered
 * in the reverse one.
 */
#include <ranges>
#include <vector>

#include "service/tree/betting_tree.h"
#include "service/tree/payoffs.h"
#include "service/tree/schema_values.h"
#include "service/tree/tree_operations.h"

namespace quandrel {
namespace {

// The slot of each node of one street, by node index.
using Slots = std::vector<int>;

// Writes the storage and the programs of one street.
class StreetWriter {
 public:
  StreetWriter(const BettingTree& tree, Phase phase, Payoffs& payoffs) : tree_(tree), phase_(phase), payoffs_(payoffs) {
    for (int index = 0; index < std::ssize(tree.Nodes); ++index) {
      if (tree.Nodes[index].Phase == phase) indexes_.push_back(index);
    }
    // Values are numbered first because their count is where the river's reach begins: with 5
    // value slots, the reach of either player starts at slot 5.
    const int value_count = NumberValueSlots();
    // On the river the solver keeps values and reach in one block, so the two must not share a slot.
    for (const Owner player : kOwners) NumberReachSlots(player, phase == Phase::River ? value_count : 0);
  }

  void Write(StreetCalculatorBuilderDto& street) const {
    street.set_phase(PhaseValue(phase_));
    WriteStorage(*street.mutable_storage());
    for (const Owner player : kOwners) {
      WriteMultiply(player, SideOf(street.mutable_multiply(), player));
      WriteLeaves(player, SideOf(street.mutable_evaluateleaves(), player));
      WriteAddUp(player, SideOf(street.mutable_addup(), player));
    }
  }

 private:
  // A decision is added up in the place of its first child.
  int NumberValueSlots() {
    values_.resize(tree_.Nodes.size());
    int count = 0;
    for (const int index : indexes_) {
      const BettingNode& node = tree_.Nodes[index];
      // StartsStreet is tested first, so a node that opens the street does not look for a slot on
      // an earlier street or, at the root, at a negative index. Say decision 0 has a leaf 1 and a
      // decision 2, which has leaves 3 and 4: their slots become 0, 0, 1, 1 and 2, and the count
      // is 3.
      const bool shares = !node.StartsStreet() && tree_.Nodes[node.Parent].Children.front() == index;
      values_[index] = shares ? values_[node.Parent] : count++;
    }
    return count;
  }

  void NumberReachSlots(Owner player, int next) {
    Slots& reach = reach_[player];
    reach.resize(tree_.Nodes.size());
    for (const int index : indexes_) {
      const BettingNode& node = tree_.Nodes[index];
      // Where no range starts for the player, the node reads the slot its parent reads, which is
      // known already since parents come first.
      reach[index] = tree_.StartsRange(node, player) ? next++ : reach[node.Parent];
    }
  }

  void WriteStorage(StreetCalculatorStorageBuilderDto& storage) const {
    storage.set_phase(PhaseValue(phase_));
    storage.set_nodecount(static_cast<int>(indexes_.size()));
    WriteContainer(values_, *storage.mutable_counterfactualcontainer());
    for (const Owner player : kOwners) {
      StreetContainerDto& container = SideOf(storage.mutable_cumulativecontainers(), player);
      container.set_owner(OwnerValue(player));
      WriteContainer(reach_[player], container);
    }
  }

  void WriteContainer(const Slots& slots, StreetContainerDto& container) const {
    container.set_phase(PhaseValue(phase_));
    for (const int index : indexes_) {
      const BettingNode& node = tree_.Nodes[index];
      EntryDto& entry = *container.add_storage();
      entry.set_key(index);
      entry.set_value(slots[index]);
      if (node.StartsStreet()) container.add_rootset(slots[index]);
      if (node.Kind == NodeKind::Draw) container.add_drawset(slots[index]);
      if (node.Kind == NodeKind::Showdown) container.add_confrontationset(slots[index]);
      if (node.Kind == NodeKind::Fold) container.add_staticset(slots[index]);
    }
  }

  void WriteMultiply(Owner player, MultiplyBuilderDto& program) const {
    for (const int index : indexes_) {
      // A player's reach is split at his own decisions alone. Going forward through the nodes puts
      // the operation that fills a source before the one that reads it.
      if (!tree_.Nodes[index].IsDecisionOf(player)) continue;
      auto& operation = *program.add_operations();
      operation.set_node(index);
      operation.set_source(reach_[player][index]);
      for (const int child : tree_.Nodes[index].Children) operation.add_targets(reach_[player][child]);
    }
  }

  void WriteAddUp(Owner hero, AddUpBuilderDto& program) const {
    // Children must be summed before the decision above them reads their slots. In the example of
    // NumberValueSlots, node 2 first adds slots 1 and 2 into 1, then node 0 adds slots 0 and 1
    // into 0.
    for (const int index : std::views::reverse(indexes_)) {
      const BettingNode& node = tree_.Nodes[index];
      if (node.Kind != NodeKind::Decision) continue;
      auto& operation = *program.add_operations();
      operation.set_node(index);
      operation.set_ishero(node.Player == hero);
      operation.set_target(values_[index]);
      for (const int child : node.Children) operation.add_sources(values_[child]);
    }
  }

  void WriteLeaves(Owner hero, EvaluateLeavesBuilderDto& program) const {
    auto& showdowns = *program.mutable_confrontationoperation();
    auto& folds = *program.mutable_staticoperation();
    showdowns.set_owner(OwnerValue(hero));
    showdowns.set_isconfrontation(true);
    folds.set_owner(OwnerValue(hero));
    for (const int index : indexes_) {
      const BettingNode& node = tree_.Nodes[index];
      if (node.Kind == NodeKind::Showdown) WriteShowdown(hero, index, showdowns);
      if (node.Kind == NodeKind::Fold) {
        // The Player of a fold node is the one who folded, so he is passed as the loser.
        Wire(folds.add_instructionsbasic(), hero, index).set_ev(Outcome(hero, node.Player, index));
      }
    }
  }

  void WriteShowdown(Owner hero, int index, EvaluateLeavesBuilderDtoOperationDto& showdowns) const {
    const double win = Outcome(hero, Opponent(hero), index);
    // In a zero-sum hand the loss is the win negated and the tie is 0, so one number is enough: a
    // pot of 10 and bets of 5 give 10, -10 and 0.
    if (payoffs_.IsZeroSum()) return Wire(showdowns.add_instructionsbasic(), hero, index).set_ev(win);

    const double tie = payoffs_.Tie(tree_.Nodes[index].MatchedBets());
    // The deltas are steps away from the tie. With a pot of 10, bets of 5 and an uncapped rake of
    // 5%, win, tie and loss are 9, -0.5 and -10, so both deltas are 9.5.
    auto& instruction = Wire(showdowns.add_instructionsextra(), hero, index);
    instruction.set_tieev(tie);
    instruction.set_deltawinev(win - tie);
    instruction.set_deltaloseev(tie - Outcome(hero, hero, index));
  }

  double Outcome(Owner hero, Owner loser, int leaf) const {
    return payoffs_.Loss(loser, tree_.Nodes[leaf].MatchedBets())[hero];
  }

  // A leaf turns the opponent's reach into the hero's values.
  template <class Instruction>
  Instruction& Wire(Instruction* instruction, Owner hero, int leaf) const {
    instruction->set_source(reach_[Opponent(hero)][leaf]);
    instruction->set_target(values_[leaf]);
    return *instruction;
  }

  const BettingTree& tree_;
  Phase phase_;
  Payoffs& payoffs_;
  std::vector<int> indexes_;  // The street's nodes, parents first.
  Slots values_;
  Pair<Slots> reach_;
};

}  // namespace

CfrStaticDto GetStatic(const SolverTask& task, const QuandrelSettings& settings) {
  const BettingTree tree = BettingTree::Build(task, settings);
  Payoffs payoffs(task, tree.Stakes);
  CfrStaticDto reply;
  for (const Phase phase : kPostflopPhases) {
    // A street without nodes still adds its builder, so the builders match kPostflopPhases one for
    // one.
    StreetWriter(tree, phase, payoffs).Write(*reply.mutable_calculatorbuilder()->add_builders());
  }
  return reply;
}

}  // namespace quandrel
