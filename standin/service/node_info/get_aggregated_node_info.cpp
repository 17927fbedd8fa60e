/*
 * Builds the tables of one node for both players from an extract that is already read. For each
 * player, `Group` sorts the pockets by starting hand, made hand and draw, and `AddRows` and
 * `AddCategories` turn those groups into rows and gradients of the frame. The groups hold pointers
 * into the extract, so it must stay unchanged until the frames are built.
 */
#include "service/node_info/get_aggregated_node_info.h"

#include <map>

#include "cards/hand_categories.h"
#include "service/node_info/pocket_rows.h"

namespace quandrel {
namespace {

namespace Api = GetAggregatedNodeInfoApi;

using Pockets = std::vector<const PocketFacts*>;

/// A player's pockets, whole and in the groups that get a row.
struct PocketGroups {
  Pockets All;
  std::map<HandClass, Pockets> ByStarter;
  std::map<std::string_view, Pockets> ByMadeHand;
  std::map<std::string_view, Pockets> ByDraw;
  std::map<std::string_view, std::optional<std::string>> MadeHandFamilies;
};

PocketGroups Group(std::span<const PocketFacts> pockets, CardsSet board) {
  PocketGroups groups;
  for (const PocketFacts& facts : pockets) {
    // A pocket gets both a made hand and a draw, so it is counted once in each of the two maps,
    // and their groups must not be added together.
    const auto [made_hand, draw] = HandCategories::Classify(HandCards::Of(board), facts.Pocket);
    groups.All.push_back(&facts);
    groups.ByStarter[facts.Pocket.HandClass()].push_back(&facts);
    groups.ByMadeHand[made_hand.Name].push_back(&facts);
    groups.ByDraw[draw.Name].push_back(&facts);
    groups.MadeHandFamilies[made_hand.Name] = made_hand.Group;
  }
  return groups;
}

// The member pointer selects what is ranked and shown, so one function serves both expected value
// and equity.
NullableList<Api::Weighted> MakeGradient(double PocketFacts::*value, PocketGroup group) {
  NullableList<Api::Weighted> gradient(std::in_place);
  for (const auto [facts, share] : RankBy(value, group)) gradient->push_back(Api::Weighted{facts->*value, share});
  return gradient;
}

/// Still to be named as a made hand or as a draw.
Api::Category MakeCategory(std::string_view name, PocketGroup group, int action_count) {
  Api::Category category;
  category.Pockets.emplace();
  for (const PocketFacts* facts : group) category.Pockets->push_back(facts->Pocket.Text());
  category.Aggregated = {MakeRow(std::string(name), group, action_count), MakeGradient(&PocketFacts::Ev, group),
                         MakeGradient(&PocketFacts::Equity, group)};
  return category;
}

void AddCategories(const PocketGroups& groups, int action_count, Api::Frame& frame) {
  auto& categories = frame.Categories.emplace();
  frame.MadeHand.emplace();
  frame.Draw.emplace();
  // The order comes from the static list, not from the map, which would sort the names
  // alphabetically. Names that no pocket has get no category.
  for (const std::string_view name : HandCategories::MadeHandStaticOrder) {
    if (!groups.ByMadeHand.contains(name)) continue;
    categories.emplace_back(MakeCategory(name, groups.ByMadeHand.at(name), action_count))->MadeHand = name;
    // Added in step with the categories, so both lists have the same order. The draws come after
    // all made hands: with three made hands, the first draw is the category at index 3.
    frame.MadeHand->push_back(Api::MadeHandInfo{std::string(name), groups.MadeHandFamilies.at(name)});
  }
  for (const std::string_view name : HandCategories::DrawStaticOrder) {
    if (!groups.ByDraw.contains(name)) continue;
    categories.emplace_back(MakeCategory(name, groups.ByDraw.at(name), action_count))->Draw = name;
    frame.Draw->emplace_back(name);
  }
}

void AddRows(const PocketGroups& groups, int action_count, Api::Frame& frame) {
  frame.Aggregated = MakeRow("Total", groups.All, action_count);
  frame.Pockets.emplace();
  for (const PocketFacts* facts : groups.All) {
    // The loop's own pointer serves as a group of one, and is gone after this step.
    frame.Pockets->push_back(MakeRow(facts->Pocket.Text(), {&facts, 1}, action_count));
  }
  frame.Starters.emplace();
  for (const auto& [starter, pockets] : groups.ByStarter) {
    frame.Starters->push_back(MakeRow(starter.Text(), pockets, action_count));
  }
}

Api::EquityChart MakeEquityChart(PocketGroup range) {
  Api::EquityChart chart;
  chart.Points.emplace();
  for (const auto [facts, share] : RankBy(&PocketFacts::Equity, range)) {
    chart.Points->push_back(Api::EquityChartPoint{facts->Ev, share});
  }
  return chart;
}

Api::Frame MakeFrame(const NodeExtract& node, Owner player) {
  // False for both players when the node has no actor. Only the actor's pockets carry
  // probabilities and action values, so the other player's rows are built with zero actions and
  // never show a lock.
  const bool acts = node.Actor == player;
  const PocketGroups groups = Group(node.Pockets[player], node.Board);
  Api::Frame frame{.Player = std::string(ToText(player)),
                   .NodeId = node.Code,
                   .NodeIdEncoding = node.Code,
                   .IsLocked = acts && node.IsLocked};
  AddRows(groups, acts ? node.ActionCount : 0, frame);
  AddCategories(groups, acts ? node.ActionCount : 0, frame);
  frame.EquityChart.emplace().push_back(MakeEquityChart(groups.All));
  return frame;
}

Api::FrameDescriptors MakeDescriptors(const NodeExtract& node) {
  const auto frames = MakePair([&](Owner player) {
    // IP gets 0 and OOP 1, the order in which their frames are put into the content.
    return Api::FrameMeta{player == Owner::IP ? 0 : 1, node.Actor == player ? "Strategy" : "Range", node.Code};
  });
  Api::TabInfo tab{frames.IP, frames.OOP};
  // Set before the return, which copies the tab into all five descriptors. Without an actor it is
  // left unset.
  if (node.Actor) tab.Next = frames[*node.Actor];
  return {tab, tab, tab, tab, tab};
}

}  // namespace

GetAggregatedNodeInfoApi::Result GetAggregatedNodeInfo(const NodeExtract& node) {
  Api::Result result{MakeDescriptors(node)};
  result.Content.emplace();
  for (const Owner player : kOwners) result.Content->push_back(MakeFrame(node, player));
  return result;
}

}  // namespace quandrel
