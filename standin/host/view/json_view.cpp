#include "host/view/json_view.h"

namespace quandrel::host {
namespace {

Json RowJson(const Row& row) {
  boost::json::object json{{"ev", row.Ev}, {"equity", row.Equity}, {"combos", row.Combos}};
  if (!row.Frequencies.empty()) json["frequencies"] = boost::json::value_from(row.Frequencies);
  return json;
}

}  // namespace

Json ResultJson(const std::string& id, const Progress& progress, const Spot& spot, const Place& place,
                const NodeResult& result) {
  boost::json::array actions;
  for (const Action& action : place.Node.Actions) {
    actions.push_back({{"type", action.Type}, {"bet", action.Bet}, {"nodeId", spot.Nodes[action.Child].Code}});
  }
  boost::json::object starters;
  for (const auto& [name, row] : result.Starters) starters[name] = RowJson(row);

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

}  // namespace quandrel::host
