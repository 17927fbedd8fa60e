#include "host/solve/node_result.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "host/cards.h"

namespace quandrel::host {
namespace {

void CheckRunouts(const std::string& flop, const std::string& runouts) {
  std::string board = flop;
  for (const std::string& card : SplitCards(runouts)) {
    if (!IsCard(card)) throw std::runtime_error(fmt::format("--runouts takes cards such as AhKd, not {}", runouts));
    if (HasCard(board, card)) throw std::runtime_error(card + " is already on the board");
    board += card;
  }
}

std::vector<double> ReadNumbers(const Json& parent, std::string_view name) {
  std::vector<double> numbers;
  for (const Json& number : List(parent, name)) numbers.push_back(Number(number));
  return numbers;
}

Row ReadRow(const Json& row) {
  return {Number(row, "combo"), Number(row, "cumulative"), Number(row, "ev"), Number(row, "equity"),
          ReadNumbers(row, "probabilities")};
}

}  // namespace

Place Place::Find(const Spot& spot, const std::string& code, const std::string& runouts) {
  CheckRunouts(spot.Flop, runouts);
  const host::Node& node = spot.Find(code);
  const size_t needed = kCardLength * std::ranges::count_if(spot.LineTo(node), &Action::IsDeal);
  if (runouts.size() < needed) {
    const char* cards = needed == kCardLength ? "the turn card" : "the turn and river cards";
    throw std::runtime_error(fmt::format("{} needs {} in --runouts", code, cards));
  }
  if (runouts.size() > needed && !node.Actions.empty() && node.Actions.front().IsDeal()) {
    return {spot.Nodes[node.Actions.front().Child], runouts.substr(0, needed + kCardLength)};
  }
  return {node, runouts.substr(0, needed)};
}

NodeResult NodeResult::Ask(const Library& library, const std::string& id, const Place& place) {
  const Json request{{"guid", id}, {"nodeId", place.Node.Code}, {"runouts", place.Runouts}};
  const Json info = library.Ask("GetAggregatedNodeInfo", {ToText(request)});
  if (info.is_null()) throw std::runtime_error("The library has no answer for " + place.Node.Code);

  NodeResult result;
  for (const Json& frame : List(info, "content")) {
    Row& total = Text(frame, "player") == "IP" ? result.Ip : result.Oop;
    total = ReadRow(frame.at("aggregated"));
    if (total.Frequencies.empty()) continue;
    result.Actor = Text(frame, "player");
    result.IsLocked = frame.at("isLocked").as_bool();
    for (const Json& row : List(frame, "starters")) {
      if (Number(row, "combo") > 0) result.Starters[Text(row, "name")] = ReadRow(row);
    }
  }
  return result;
}

}  // namespace quandrel::host
