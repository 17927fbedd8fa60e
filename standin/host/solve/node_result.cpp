/*
 * Turns a node code and a string of runout cards into a place on the board, then asks the library
 * for the solution's numbers there. A place is found first, because both queries send its node
 * code and its cut runouts along with the solution's id. One query fills totals and hands for the
 * two players; the other gives a row per player for the next cards and folds equal neighbours
 * together. Bad runouts, a missing card and a null answer are raised as runtime errors.
 */
#include "host/solve/node_result.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "host/cards.h"
#include "host/solve/key_check.h"

namespace quandrel::host {
namespace {

// Tests the whole string, including cards that `Place::Find` later cuts off. It steps a card at a
// time, so "AhKd" is read as "Ah" and "Kd", and `dealt` holds those already passed.
void CheckRunouts(const std::string& flop, const std::string& runouts) {
  std::string dealt;
  for (size_t at = 0; at < runouts.size(); at += kCardLength) {
    const std::string card = runouts.substr(at, kCardLength);
    if (!IsCard(card)) {
      throw std::runtime_error(
          fmt::format("--runouts {} has {}; it takes cards such as AhKd", QuotedExcerpt(runouts), NoCard(runouts, at)));
    }
    if (HasCard(flop, card)) throw std::runtime_error(card + " is already on the board");
    if (HasCard(dealt, card)) throw std::runtime_error(fmt::format("--runouts {} has {} twice", runouts, card));
    dealt += card;
  }
}

std::vector<double> ReadNumbers(const Json& parent, std::string_view name) {
  std::vector<double> numbers;
  for (const Json& number : List(parent, name)) numbers.push_back(Number(number));
  return numbers;
}

// Fills `Row` by position, so the order here must follow that of its fields; four of them are
// doubles, and a swap would still compile.
Row ReadRow(const Json& row) {
  return {Number(row, "combo"), Number(row, "cumulative"), Number(row, "ev"), Number(row, "equity"),
          ReadNumbers(row, "probabilities")};
}

Row ReadRunoutRow(const Json& row) {
  return {.Ev = Number(row, "ev"), .Equity = Number(row, "equity"), .Frequencies = ReadNumbers(row, "probabilities")};
}

// NaN is unequal to itself, so without the second test two rows lacking an EV would never match.
bool IsSame(double one, double other) { return one == other || (std::isnan(one) && std::isnan(other)); }

bool IsAlike(const Row& one, const Row& other) {
  return IsSame(one.Ev, other.Ev) && IsSame(one.Equity, other.Equity) &&
         std::ranges::equal(one.Frequencies, other.Frequencies, IsSame);
}

}  // namespace

Place Place::Find(const Spot& spot, const std::string& code, const std::string& runouts) {
  CheckRunouts(spot.Flop, runouts);
  const host::Node& node = spot.Find(code);
  // Counts the deals on the way to the node: with one deal behind it, "AhKd" is cut to "Ah".
  const size_t needed = kCardLength * std::ranges::count_if(spot.LineTo(node), &Action::IsDeal);
  if (runouts.size() < needed) {
    const char* cards = needed == kCardLength ? "the turn card" : "the turn and river cards";
    throw std::runtime_error(fmt::format("{} needs {} in --runouts", code, cards));
  }
  // Moves on by one deal at most. At a node that deals the turn, "AhKd" leads to its child with
  // "Ah".
  if (runouts.size() > needed && !node.Actions.empty() && node.Actions.front().IsDeal()) {
    return {spot.Nodes[node.Actions.front().Child], runouts.substr(0, needed + kCardLength)};
  }
  return {node, runouts.substr(0, needed)};
}

Place Place::FindDeal(const Spot& spot, const std::string& code, const std::string& runouts) {
  // The root is ruled out first, as its line may have no last action to look at.
  const host::Node* found = &spot.Find(code);
  // The first node of a street stands for the deal before it, as the library's own code for that deal does.
  if (found != &spot.Nodes.front() && spot.LineTo(*found).back().IsDeal()) found = &spot.Nodes[found->Parent];
  const host::Node& node = *found;
  if (node.Actions.empty() || !node.Actions.front().IsDeal()) {
    throw std::runtime_error(fmt::format("No card is dealt at {}; --by-runout needs a node such as F:c:c", code));
  }
  // `Find` may step past the deal to the child and keep that card, so only its runouts are used,
  // cut back to the cards dealt before `node`.
  const Place place = Find(spot, node.Code, runouts);
  return {node, place.Runouts.substr(0, kCardLength * std::ranges::count_if(spot.LineTo(node), &Action::IsDeal))};
}

NodeResult NodeResult::Ask(const Library& library, const std::string& id, const Place& place) {
  const Json request{{"guid", id}, {"nodeId", place.Node.Code}, {"runouts", place.Runouts}};
  const Json info = library.Ask("GetAggregatedNodeInfo", {ToText(request)});
  if (info.is_null()) throw std::runtime_error("The library has no answer for " + place.Node.Code);

  NodeResult result;
  for (const Json& frame : List(info, "content")) {
    Row& total = Text(frame, "player") == "IP" ? result.Ip : result.Oop;
    total = ReadRow(frame.at("aggregated"));
    // Only the player to act has frequencies, so the other's frame gives its total and nothing
    // more.
    if (total.Frequencies.empty()) continue;
    result.Actor = Text(frame, "player");
    result.IsLocked = frame.at("isLocked").as_bool();
    for (const Json& row : List(frame, "starters")) {
      if (Number(row, "combo") > 0) result.Starters[Text(row, "name")] = ReadRow(row);
    }
    for (const Json& row : List(frame, "pockets")) {
      if (Number(row, "combo") > 0) result.Pockets.emplace_back(Text(row, "name"), ReadRow(row));
    }
  }
  return result;
}

bool Runout::IsReached() const { return !std::isnan(Oop.Ev) || !std::isnan(Ip.Ev); }

// The library lists each card that the next street can deal, those that suit symmetry makes alike one after another
// and with the same values.
std::vector<Runout> Runout::Ask(const Library& library, const std::string& id, const Place& place) {
  const Json request{{"guid", id}, {"nodeId", place.Node.Code}, {"runouts", place.Runouts}};
  const Json info = library.Ask("GetAggregatedRunoutsInfo", {ToText(request)});
  if (info.is_null()) throw std::runtime_error("The library has no runouts for " + place.Node.Code);
  const boost::json::array &oop = List(Member(info, "oop"), "content"), &ip = List(Member(info, "ip"), "content");
  if (oop.size() != ip.size()) throw std::runtime_error("The library's runouts differ between the players");

  std::vector<Runout> runouts;
  // `oop` and `ip` are read in step by index, which the size check above allows.
  for (size_t i = 0; i < oop.size(); ++i) {
    Runout runout{{Text(oop[i], "card")}, ReadRunoutRow(oop[i]), ReadRunoutRow(ip[i])};
    // Cards on which nobody gets to the node have no numbers to tell them apart, so nothing says that they are alike.
    const bool is_alike = !runouts.empty() && runout.IsReached() &&
                          runouts.back().Cards.front()[0] == runout.Cards.front()[0] &&
                          IsAlike(runouts.back().Oop, runout.Oop) && IsAlike(runouts.back().Ip, runout.Ip);
    if (is_alike) {
      runouts.back().Cards.push_back(runout.Cards.front());
    } else {
      runouts.push_back(std::move(runout));
    }
  }
  // Cards are sorted within each runout first, since the next sort goes by each runout's front
  // card.
  for (Runout& runout : runouts) std::ranges::sort(runout.Cards, IsCardBefore);
  std::ranges::sort(runouts, IsCardBefore, [](const Runout& runout) { return runout.Cards.front(); });
  return runouts;
}

}  // namespace quandrel::host
