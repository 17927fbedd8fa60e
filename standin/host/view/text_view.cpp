#include "host/view/text_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/cards.h"
#include "host/view/range_text.h"
#include "host/view/strategy_grid.h"

namespace quandrel::host {
namespace {

constexpr int kLabelWidth = 8;
constexpr int kBarLength = 20;

std::string Labelled(const Terminal& terminal, std::string_view label, const std::string& text) {
  return terminal.Bold(fmt::format("{:<{}}", label, kLabelWidth)) + text;
}

std::string Line(const Terminal& terminal, std::string_view label, const std::string& text) {
  return Labelled(terminal, label, text) + '\n';
}

std::string Amount(double amount) { return fmt::format("{:.10g}", amount); }

/// A dash for NaN, and no sign on a zero.
std::string Fixed(double number, int decimals, std::string_view unit = "") {
  if (std::isnan(number)) return "-";
  const double scale = std::pow(10, decimals);
  return fmt::format("{:.{}f}{}", std::round(number * scale) / scale + 0.0, decimals, unit);
}

std::string Percent(double share) { return Fixed(100 * share, 1, "%"); }

std::string Size(double bytes) {
  return bytes < 1e9 ? Fixed(std::ceil(bytes / 1e6), 0, " MB") : Fixed(bytes / 1e9, 1, " GB");
}

std::string RangeText(const Terminal& terminal, std::string_view player, const Range& range, std::string_view flop) {
  double combos = 0;
  for (const auto& [pocket, weight] : range) combos += weight;
  std::string text = fmt::format("{:.5g} combos:", combos);
  size_t line_start = 0;
  for (const std::string& item : RangeItems(range, flop)) {
    const bool fits = std::cmp_less(kLabelWidth + text.size() - line_start + item.size() + 1, terminal.Width);
    text += fits ? " " : '\n' + std::string(kLabelWidth, ' ');
    if (!fits) line_start = text.size();
    text += item;
  }
  return Line(terminal, player, text);
}

/// Such as "bet 500".
std::string ActionName(const Action& action) {
  if (action.IsAggressive()) {
    return (action.IsAllin ? "all-in " : action.Type == "Bet" ? "bet " : "raise to ") + Amount(action.Bet);
  }
  return action.Type == "Fold" ? "fold" : action.Type == "Check" ? "check" : "call";
}

/// Each street's cards, then what was done on it.
std::string LineOfPlay(const Terminal& terminal, const Spot& spot, const Place& place) {
  std::string text = terminal.Cards(spot.Flop);
  const std::vector<std::string> cards = SplitCards(place.Runouts);
  auto card = cards.begin();
  std::string_view separator = "  ";
  for (const Action& action : spot.LineTo(place.Node)) {
    text += action.IsDeal() ? "  " + terminal.Cards(*card++) : std::string(separator) + ActionName(action);
    separator = action.IsDeal() ? "  " : ", ";
  }
  return text;
}

std::string Situation(const Node& node, const NodeResult& result) {
  if (!result.Actor.empty()) return result.Actor + (result.IsLocked ? " to act, locked" : " to act");
  return node.Actions.empty() ? "the hand is over" : "a card is dealt";
}

std::string PlayerText(const Terminal& terminal, std::string_view player, const Row& row, const Spot& spot) {
  const std::string ev = Fixed(row.Ev, spot.HasPayouts || spot.Nodes[0].Pot < 10 ? 3 : 2);
  return Line(terminal, player,
              fmt::format("EV {}{}   equity {}   {:>6} combos", terminal.Bold(fmt::format("{:>8}", ev)),
                          spot.HasPayouts ? " in prizes" : "", terminal.Bold(fmt::format("{:>6}", Percent(row.Equity))),
                          Fixed(row.Combos, 1)));
}

std::string ActionsText(const Terminal& terminal, const Spot& spot, const Node& node, const Row& actor,
                        std::span<const Ink> inks) {
  std::string text;
  for (size_t i = 0; i < node.Actions.size(); ++i) {
    const Action& action = node.Actions[i];
    std::string name = ActionName(action);
    if (action.Type == "Bet") name += fmt::format(" ({:.0f}%)", 100 * action.Bet / node.Pot);
    const double frequency = actor.Frequencies.at(i);
    const int length = std::isnan(frequency) ? 0 : static_cast<int>(std::lround(frequency * kBarLength));
    text += fmt::format("  {} {:<19} {} {}{} {}\n", inks[i].Bar(terminal, 2), name,
                        terminal.Bold(fmt::format("{:>6}", Percent(frequency))), inks[i].Bar(terminal, length),
                        std::string(kBarLength - length, ' '), terminal.Faint(spot.Nodes[action.Child].Code));
  }
  return text;
}

}  // namespace

std::string SpotText(const Terminal& terminal, const Spot& spot) {
  const Node& root = spot.Nodes.at(0);
  const std::string stakes = fmt::format("   pot {}, {} behind", Amount(root.Pot), Amount(root.AllinBet));
  return Line(terminal, "Flop", terminal.Cards(spot.Flop) + stakes) +  //
         RangeText(terminal, "OOP", spot.Oop, spot.Flop) +             //
         RangeText(terminal, "IP", spot.Ip, spot.Flop) +
         Line(terminal, "Tree", fmt::format("{} nodes, {} of memory", spot.Nodes.size(), Size(spot.MemoryRequired)));
}

std::string ProgressText(const Terminal& terminal, const Progress& progress) {
  const std::string exploitability = progress.Target.ends_with('%')
                                         ? Fixed(100 * progress.ExploitabilityRelative, 2, "%")
                                         : Fixed(progress.Exploitability, 3);
  const std::string state = fmt::format("iteration {}, exploitability {} (target {})", Fixed(progress.Iterations, 0),
                                        terminal.Bold(exploitability), progress.Target);
  const std::string time = Fixed(progress.Seconds, 1, " s");

  if (progress.Status == "Finished") {
    const std::string source = progress.WasSaved ? "from disk" : time;
    return Labelled(terminal, "Solved", state + ", " + source + (progress.IsSaved ? "" : ", not saved"));
  }
  if (progress.WasSaved) return Labelled(terminal, "Loading", time);
  if (!std::isnan(progress.Exploitability)) {
    return Labelled(terminal, progress.Status == "Saving" ? "Saving" : "Solving", state + ", " + time);
  }
  if (!progress.Sizing.empty()) return Labelled(terminal, "Sizing", progress.Sizing + ", " + time);
  return Labelled(terminal, "Solving", "starting, " + time);
}

std::string NodeText(const Terminal& terminal, const Spot& spot, const Place& place, const NodeResult& result) {
  const Node& node = place.Node;
  const std::string title = fmt::format("{}   {}, pot {}", node.Code, Situation(node, result), Amount(node.Pot));
  std::string text = '\n' + Line(terminal, "Node", title);
  if (&node != &spot.Nodes.front()) text += Line(terminal, "Line", LineOfPlay(terminal, spot, place));
  text += PlayerText(terminal, "OOP", result.Oop, spot) + PlayerText(terminal, "IP", result.Ip, spot);
  if (node.Actions.empty()) return text;
  if (result.Actor.empty()) return text + Line(terminal, "Next", spot.Nodes[node.Actions.front().Child].Code);

  const std::vector<Ink> inks = InksOf(node.Actions);
  return text + '\n' + ActionsText(terminal, spot, node, result.OfActor(), inks) + '\n' +
         StrategyGrid(terminal, result, inks);
}

}  // namespace quandrel::host
