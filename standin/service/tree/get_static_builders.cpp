/*
 * Describes each task's betting tree together with what is needed to read its numbers: a smaller
 * tree of ranges per player, the pockets in play and the EV offsets. Nodes, ranges and pockets are
 * referred to by position, so each list must be filled in the order of the tree or street it comes
 * from. Tasks are handled in turn, and an exception for one of them leaves the caller without a
 * reply for the others.
 */
#include <algorithm>
#include <map>

#include "service/tree/betting_tree.h"
#include "service/tree/payoffs.h"
#include "service/tree/schema_values.h"
#include "service/tree/spot_cards.h"
#include "service/tree/tree_operations.h"
#include "static/street/street_meta_lite.h"

namespace quandrel {
namespace {

StructureTypeDto TypeOf(const BettingNode& node) {
  // Without a default, a compiler that checks enum coverage can point out a kind added later.
  // Folds leave the switch, so the function returns a type on every path.
  switch (node.Kind) {
    case NodeKind::Decision:
      return StructureTypeDto::Range;
    case NodeKind::Draw:
      return StructureTypeDto::Draw;
    case NodeKind::Showdown:
      return StructureTypeDto::Confrontation;
    case NodeKind::Fold:
      break;
  }
  return StructureTypeDto::Static;
}

void WriteNodes(const BettingTree& tree, StructureTreeDto& structure) {
  std::vector<std::string> codes = tree.Codes();
  for (int index = 0; index < std::ssize(tree.Nodes); ++index) {
    const BettingNode& node = tree.Nodes[index];
    StructureNodeDto& dto = *structure.add_nodes();
    dto.set_index(index);
    dto.mutable_children()->Assign(node.Children.begin(), node.Children.end());
    dto.set_phase(PhaseValue(node.Phase));
    // A fold node has a Player too, the one who folded, but its owner stays unset.
    if (node.Kind == NodeKind::Decision) dto.set_owner(OwnerValue(node.Player));
    dto.set_type(TypeOf(node));
    dto.set_parenttype(node.Parent < 0 ? StructureTypeDto::Zero : TypeOf(tree.Nodes[node.Parent]));
    dto.set_code(std::move(codes[index]));
    dto.set_actioncode(node.ActionCode());
    for (const Owner player : kOwners) dto.add_bets(node.Bets[player]);
    dto.set_createdwith(node.CreatedWith);
  }
}

void WriteRangeTree(const BettingTree& tree, Owner player, RangeTreeDto& ranges) {
  // The range that each node visited so far belongs to, by node index. The pointers survive later
  // add_nodes calls, because a repeated message field does not move its elements when it grows.
  std::vector<RangeNodeDto*> range_of;
  for (const BettingNode& node : tree.Nodes) {
    RangeNodeDto* const above = node.Parent < 0 ? nullptr : range_of[node.Parent];
    RangeNodeDto* range = above;
    if (tree.StartsRange(node, player)) {
      range = ranges.add_nodes();
      range->set_index(ranges.nodes_size() - 1);
      if (above) above->add_children(range->index());
    }
    // The size is the index of the current node, as its own range is pushed only afterwards. If
    // nodes 0 and 2 start a range and node 1 does not, range 0 gets metas 0 and 1, range 1 gets
    // meta 2 and becomes a child of range 0. The root has to start a range, or there would be none
    // to add to.
    range->add_metas(static_cast<int>(range_of.size()));
    range_of.push_back(range);
  }
  ranges.set_nodescount(ranges.nodes_size());
  ranges.set_owner(OwnerValue(player));
}

// Tested on the range itself: a street also leaves out the pockets that meet no opponent.
void RequireHands(const SpotCards& cards, Owner player) {
  for (const Pocket pocket : Deck::Pockets) {
    if (cards.Ranges[player][pocket] > 0 && cards.Flop.Compatible(pocket)) return;
  }
  throw ArgumentException(std::string(ToText(player)) + "'s range has no hand to play on this flop");
}

void WritePockets(const StreetPockets& pockets, Owner player, PocketsDecoderDto& decoder) {
  // RequireHands has passed for both players by now, so an empty list means that their hands rule
  // each other out.
  if (pockets.Count() == 0) throw ArgumentException("The ranges have no hand to play against each other on this flop");
  // Being a map, it lists the starters in the order of HandClass, not of first appearance; the
  // pocket indexes within each one ascend.
  std::map<HandClass, std::vector<int>> starters;
  for (int index = 0; index < pockets.Count(); ++index) {
    *SideOf(decoder.mutable_pockets(), player).Add() = pockets[index].Text();
    starters[pockets[index].HandClass()].push_back(index);
  }
  for (const auto& [hand_class, indexes] : starters) {
    StarterDataDto& starter = *SideOf(decoder.mutable_startersmapping(), player).Add();
    starter.set_name(hand_class.Text());
    starter.mutable_pocketindices()->Assign(indexes.begin(), indexes.end());
  }
}

template <class PairMessage>
void WritePair(Pair<double> values, PairMessage* pair) {
  pair->set_ip(values.IP);
  pair->set_oop(values.OOP);
}

// A reported EV is the gain over giving up, so a node's shift is the outcome of giving up there.
void WriteShifts(const BettingTree& tree, Payoffs& payoffs, StructureEvsDto& shifts) {
  for (const BettingNode& node : tree.Nodes) {
    // Each player is taken to lose what he himself has bet so far, not the matched amount. In
    // chips, with a pot of 10 and 5 bet, his shift is -10.
    const auto shift = MakePair([&](Owner player) { return payoffs.Loss(player, node.Bets[player])[player]; });
    WritePair(shift, shifts.add_ip());
    WritePair(shift, shifts.add_oop());
  }
}

// Takes its own Payoffs because GainFromPot and Loss are not const and the caller passes a
// temporary.
void WriteValues(const BettingTree& tree, Payoffs payoffs, CfrStaticBuilderDto& builder) {
  const Pair<double> gain = payoffs.GainFromPot();
  WritePair(payoffs.Base(), builder.mutable_evsbase());
  WritePair(payoffs.BeforeHand(), builder.mutable_evspre());
  WritePair(gain, builder.mutable_evswin());
  // In chips both gains equal the pot. With payouts they can differ, and the constructor of
  // Payoffs has refused a task whose larger gain is negligible.
  builder.set_exploitabilityscale(std::max(gain.IP, gain.OOP));
  WriteShifts(tree, payoffs, *builder.mutable_structureevs());
}

}  // namespace

CfrStaticBuilderDtoArray GetStaticBuilders(std::span<const SolverTask> tasks, const QuandrelSettings& settings) {
  CfrStaticBuilderDtoArray reply;
  for (const SolverTask& task : tasks) {
    const BettingTree tree = BettingTree::Build(task, settings);
    const SpotCards cards = SpotCards::Of(task);
    for (const Owner player : kOwners) RequireHands(cards, player);
    const auto flop = StreetMetaLite::Create(cards.Flop, CardsSet::Empty, cards.Ranges, std::nullopt);
    CfrStaticBuilderDto& builder = *reply.add_cfrstaticbuilder();
    WriteNodes(tree, *builder.mutable_structuretree());
    for (const Owner player : kOwners) {
      WritePockets(flop.Pockets[player], player, *builder.mutable_pocketsdecoder());
      WriteRangeTree(tree, player, SideOf(builder.mutable_structuretree()->mutable_rangetries(), player));
    }
    WriteValues(tree, Payoffs(task, tree.Stakes), builder);
  }
  return reply;
}

}  // namespace quandrel
