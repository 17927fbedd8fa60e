/*
 * Builds the JSON output from results that are already read, without asking the library for
 * anything. RowJson gives the shape that a side, a starter, a pocket and a runout share, and the
 * callers drop or rename its "combos" where that count means something else or is not wanted.
 * BatchJson reuses ResultJson, so a flop in a batch has the same fields as a single solve.
 */
#include "host/view/json_view.h"

namespace quandrel::host {
namespace {

Json RowJson(const Row& row) {
  boost::json::object json{{"ev", row.Ev}, {"equity", row.Equity}, {"combos", row.Combos}};
  // The key is left out, not written as an empty list, so a reader must allow for its absence.
  if (!row.Frequencies.empty()) json["frequencies"] = boost::json::value_from(row.Frequencies);
  return json;
}

}  // namespace

Json ResultJson(const std::string& id, const Progress& progress, const Spot& spot, const Place& place,
                const NodeResult& result) {
  boost::json::array actions;
  // `Child` is a position in `spot.Nodes`, so `place` must come from this same spot.
  for (const Action& action : place.Node.Actions) {
    actions.push_back({{"type", action.Type}, {"bet", action.Bet}, {"nodeId", spot.Nodes[action.Child].Code}});
  }
  boost::json::object starters;
  for (const auto& [name, row] : result.Starters) starters[name] = RowJson(row);

  // "fromDisk" tells whether a solution was saved before this solve was asked for, not whether one
  // is saved now. "toAct" is null at a node where nobody acts.
  return {{"id", id},
          {"iterations", progress.Iterations},
          {"exploitability", progress.Exploitability},
          {"exploitabilityRelative", progress.ExploitabilityRelative},
          {"fromDisk", progress.WasSaved},
          {"nodeId", place.Node.Code},
          {"board", spot.Flop + place.Runouts},
          {"pot", place.Node.Pot},
          {"toAct", result.Actor.empty() ? Json() : Json(result.Actor)},
          {"isLocked", result.IsLocked},
          {"oop", RowJson(result.Oop)},
          {"ip", RowJson(result.Ip)},
          {"actions", actions},
          {"starters", starters}};
}

Json CombosJson(const NodeResult& result) {
  boost::json::array rows;
  for (const auto& [pocket, row] : result.Pockets) {
    // For a single pocket the row's combos are its weight, so they go out under that name and the
    // other fields follow.
    boost::json::object json = RowJson(row).get_object();
    json.erase("combos");
    rows.push_back(boost::json::object{{"pocket", pocket}, {"weight", row.Combos}});
    for (auto& [name, value] : json) rows.back().get_object()[name] = value;
  }
  return rows;
}

Json RunoutsJson(std::span<const Runout> runouts) {
  boost::json::array rows;
  for (const Runout& runout : runouts) {
    boost::json::object oop = RowJson(runout.Oop).get_object(), ip = RowJson(runout.Ip).get_object();
    oop.erase("combos");
    ip.erase("combos");
    rows.push_back({{"cards", boost::json::value_from(runout.Cards)}, {"oop", oop}, {"ip", ip}});
  }
  return rows;
}

Json BatchJson(std::span<const FlopResult> flops) {
  boost::json::array results;
  for (const FlopResult& flop : flops) {
    // The empty runouts make the board the flop alone. An empty tree throws at `at(0)`.
    results.push_back(ResultJson(flop.Id, flop.Progress, flop.Spot, {flop.Spot.Nodes.at(0), ""}, flop.Root));
  }
  return {{"flops", results}};
}

}  // namespace quandrel::host
