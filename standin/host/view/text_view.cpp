/*
 * Turns spots, progress and solved results into the text that a person reads. The public functions
 * put together labelled lines and tables from the small formatters at the top, which settle how
 * numbers, sizes and missing values look. Columns keeps a table's header and rows in step, and
 * Wrapped breaks long lines to the terminal's width. NaN stands for a value that is not there, and
 * mostly ends up as a dash or leaves its phrase out. Nothing is printed or kept here: each
 * function returns its text, and colour or bold comes from the Terminal that is passed in.
 */
#include "host/view/text_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ranges>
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

// Up to ten significant digits without trailing zeros, so 500 stays "500" and 147.5 stays "147.5".
std::string Amount(double amount) { return fmt::format("{:.10g}", amount); }

/// A dash for NaN, and no sign on a zero.
std::string Fixed(double number, int decimals, std::string_view unit = "") {
  if (std::isnan(number)) return "-";
  const double scale = std::pow(10, decimals);
  // Rounding comes before formatting so that the sign can go: -0.001 to two decimals rounds to -0,
  // and adding 0.0 makes that a plain 0, shown as "0.00".
  return fmt::format("{:.{}f}{}", std::round(number * scale) / scale + 0.0, decimals, unit);
}

std::string Percent(double share) { return Fixed(100 * share, 1, "%"); }

/// Such as "1 flop" and "147.5 combos".
std::string Counted(double count, std::string_view noun) {
  return fmt::format("{:.5g} {}{}", count, noun, count == 1 ? "" : "s");
}

std::string Size(double bytes) {
  // Megabytes are rounded up, so that a small need doesn't read as 0 MB: 1,200,000 bytes are "2
  // MB". From 1e9 on there is one decimal, and 2.34e9 bytes are "2.3 GB".
  return bytes < 1e9 ? Fixed(std::ceil(bytes / 1e6), 0, " MB") : Fixed(bytes / 1e9, 1, " GB");
}

std::string PeakText(const Progress& progress) {
  return std::isnan(progress.PeakMemory) ? "" : ", peak memory " + Size(progress.PeakMemory);
}

/// A column for each action, as wide as its name.
struct Columns {
  std::vector<std::string> Names;

  std::string Header() const {
    std::string text;
    // The 7 is a least width: a longer name widens its own column, and Values works out the same
    // width from the name.
    for (const std::string& name : Names) text += fmt::format("  {:>7}", name);
    return text;
  }

  std::string Values(const std::vector<double>& frequencies) const {
    std::string text;
    // Runs over the names rather than the frequencies, so a row with too few values, or none, is
    // filled up with dashes and stays aligned.
    for (size_t i = 0; i < Names.size(); ++i) {
      text += fmt::format("  {:>{}}", i < frequencies.size() ? Percent(frequencies[i]) : "-",
                          std::max<size_t>(Names[i].size(), 7));
    }
    return text;
  }
};

/// The words after the label, on as many lines as the terminal's width needs.
std::string Wrapped(const Terminal& terminal, std::string_view label, std::span<const std::string> words) {
  std::string text;
  size_t line_start = 0;
  for (const std::string& word : words) {
    // Counts the label's column, the line so far, a space and the word. At a width of 80, a line
    // with 60 characters takes a word of 10, as 8 + 60 + 10 + 1 = 79 is less than 80, but not one
    // of 11. A word that is too long for any line is not split.
    const bool fits = std::cmp_less(kLabelWidth + text.size() - line_start + word.size() + 1, terminal.Width);
    if (!text.empty()) text += fits ? " " : '\n' + std::string(kLabelWidth, ' ');
    // Set after the break and its indent were added, so the indent is not counted twice: the check
    // above adds the label's width itself.
    if (!fits) line_start = text.size();
    text += word;
  }
  return Line(terminal, label, text);
}

std::string Wrapped(const Terminal& terminal, std::string_view label, std::string_view sentences) {
  std::vector<std::string> words;
  for (const auto word : std::views::split(sentences, ' ')) words.emplace_back(word.begin(), word.end());
  return Wrapped(terminal, label, words);
}

std::string RangeText(const Terminal& terminal, std::string_view player, const Range& range, std::string_view flop) {
  double combos = 0;
  // A pocket's weight is the part of one combination that is in the range, so the sum is the
  // number of combos: two pockets at 1 and one at 0.5 count as 2.5.
  for (const auto& [pocket, weight] : range) combos += weight;
  std::vector<std::string> words{Counted(combos, "combo") + ':'};
  std::ranges::move(RangeItems(range, flop), std::back_inserter(words));
  return Wrapped(terminal, player, words);
}

/// Such as "bet 500".
std::string ActionName(const Action& action) {
  if (action.IsAggressive()) {
    // All-in goes before the type, so a bet or a raise of the whole stack reads the same.
    return (action.IsAllin ? "all-in " : action.Type == "Bet" ? "bet " : "raise to ") + Amount(action.Bet);
  }
  // Whatever is left is named a call, a deal included, so callers must deal with deals themselves,
  // as LineOfPlay does.
  return action.Type == "Fold" ? "fold" : action.Type == "Check" ? "check" : "call";
}

/// Each street's cards, then what was done on it.
std::string LineOfPlay(const Terminal& terminal, const Spot& spot, const Place& place) {
  std::string text = terminal.Cards(spot.Flop);
  const std::vector<std::string> cards = SplitCards(place.Runouts);
  // Moves on by one card at each deal on the line, so the runouts must hold at least as many cards
  // as the line has deals.
  auto card = cards.begin();
  std::string_view separator = "  ";
  for (const Action& action : spot.LineTo(place.Node)) {
    // Cards are set off by two spaces and actions on one street by commas, as in "Ah Kd 7c  check,
    // bet 500, call  2s  check".
    text += action.IsDeal() ? "  " + terminal.Cards(*card++) : std::string(separator) + ActionName(action);
    separator = action.IsDeal() ? "  " : ", ";
  }
  return text;
}

Columns ColumnsOf(const Node& node) {
  Columns columns;
  for (const Action& action : node.Actions) columns.Names.push_back(ActionName(action));
  return columns;
}

std::string Situation(const Node& node, const NodeResult& result) {
  // A node without an actor either ends the hand, when it has no actions, or deals a card.
  if (!result.Actor.empty()) return result.Actor + (result.IsLocked ? " to act, locked" : " to act");
  return node.Actions.empty() ? "the hand is over" : "a card is dealt";
}

std::string PlayerText(const Terminal& terminal, std::string_view player, const Row& row, const Spot& spot) {
  // Prizes and small pots get a third decimal, as their differences would vanish in two: a root
  // pot of 6.5 shows three, one of 100 shows two.
  const std::string ev = Fixed(row.Ev, spot.HasPayouts || spot.Nodes[0].Pot < 10 ? 3 : 2);
  // Counted as the ranges are, to a tenth of a combination.
  const std::string combos = Counted(std::round(10 * row.Combos) / 10, "combo");
  // Numbers are padded before Bold is applied, because the escape codes would otherwise count
  // towards the width.
  std::string text = Line(terminal, player,
                          fmt::format("EV {}{}   equity {}   {:>13}", terminal.Bold(fmt::format("{:>8}", ev)),
                                      spot.HasPayouts ? " in prizes" : "",
                                      terminal.Bold(fmt::format("{:>6}", Percent(row.Equity))), combos));
  // The library then averages the values of the player's hands as if each had come, none weighing more.
  if (row.Combos == 0) {
    text += Wrapped(terminal, "", "never gets here: its hands' values had they come, each counted alike");
  }
  return text;
}

std::string ActionsText(const Terminal& terminal, const Spot& spot, const Node& node, const Row& actor,
                        std::span<const Ink> inks) {
  std::string text;
  for (size_t i = 0; i < node.Actions.size(); ++i) {
    const Action& action = node.Actions[i];
    std::string name = ActionName(action);
    // The share is of the pot at this node: 500 into 1000 reads "bet 500 (50%)". Raises go without
    // one.
    if (action.Type == "Bet") name += fmt::format(" ({:.0f}%)", 100 * action.Bet / node.Pot);
    const double frequency = actor.Frequencies.at(i);
    // The bar has 20 steps, so 0.33 gives 6.6 and is drawn as 7. NaN has no defined rounding to an
    // integer and gets an empty bar. A frequency must not be above 1 by half a step or more, as
    // the padding below would then have a negative length.
    const int length = std::isnan(frequency) ? 0 : static_cast<int>(std::lround(frequency * kBarLength));
    // Takes the ink by the action's index, so the inks must be those that InksOf made from this
    // node's actions.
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
         Line(terminal, "Tree",
              fmt::format("{} nodes, {} of memory by the library's cautious estimate", spot.Nodes.size(),
                          Size(spot.MemoryRequired)));
}

std::string ProgressText(const Terminal& terminal, const Progress& progress) {
  // The target's own unit decides which of the two measures is shown: one with a percent sign is
  // compared with the relative exploitability, any other with the absolute one.
  const std::string exploitability = progress.Target.ends_with('%')
                                         ? Fixed(100 * progress.ExploitabilityRelative, 2, "%")
                                         : Fixed(progress.Exploitability, 3);
  // The measure can lag behind the solve: at iteration 130 with the last measure at 120, the text
  // adds "as of iteration 120".
  const bool is_measured_before = progress.MeasuredAt < progress.Iterations;
  const std::string state = fmt::format(
      "iteration {}, exploitability {}{} (target {})", Fixed(progress.Iterations, 0), terminal.Bold(exploitability),
      is_measured_before ? " as of iteration " + Fixed(progress.MeasuredAt, 0) : "", progress.Target);
  const std::string time = Fixed(progress.Seconds, 1, " s");

  // The order of the cases matters. A finished solve may also have come from disk, so it is
  // handled before WasSaved alone is taken to mean loading. After that, a known exploitability
  // means that iterations have run, and only without one do the sizing or the start show.
  if (progress.Status == "Finished") {
    const std::string source = progress.WasSaved ? "from disk" : time;
    return Labelled(terminal, "Solved",
                    state + ", " + source + (progress.IsSaved ? "" : ", not saved") + PeakText(progress));
  }
  if (progress.WasSaved) return Labelled(terminal, "Loading", time);
  if (!std::isnan(progress.Exploitability)) {
    return Labelled(terminal, progress.Status == "Saving" ? "Saving" : "Solving", state + ", " + time);
  }
  if (!progress.Sizing.empty()) return Labelled(terminal, "Sizing", progress.Sizing + ", " + time);
  return Labelled(terminal, "Solving", "starting, " + time);
}

std::string EntryText(const Terminal& terminal, const std::string& id) { return Line(terminal, "Entry", id); }

std::string NodeText(const Terminal& terminal, const Spot& spot, const Place& place, const NodeResult& result) {
  const Node& node = place.Node;
  const std::string title = fmt::format("{}   {}, pot {}", node.Code, Situation(node, result), Amount(node.Pot));
  std::string text = '\n' + Line(terminal, "Node", title);
  // Compares addresses, not contents, so the place must refer to a node inside this spot's own
  // tree. The root has no line of play to show.
  if (&node != &spot.Nodes.front()) text += Line(terminal, "Line", LineOfPlay(terminal, spot, place));
  text += PlayerText(terminal, "OOP", result.Oop, spot) + PlayerText(terminal, "IP", result.Ip, spot);
  // The end of the hand must return first, since the next line reads the first action. A deal has
  // no strategy, so it names the node after its first action instead of showing a grid.
  if (node.Actions.empty()) return text;
  if (result.Actor.empty()) return text + Line(terminal, "Next", spot.Nodes[node.Actions.front().Child].Code);

  // One set of inks serves both the list and the grid, so the list doubles as the grid's legend.
  const std::vector<Ink> inks = InksOf(node.Actions);
  return text + '\n' + ActionsText(terminal, spot, node, result.OfActor(), inks) + '\n' +
         StrategyGrid(terminal, result, inks);
}

std::string BatchText(const Terminal& terminal, std::span<const FlopResult> flops) {
  // Pot and stack are read from the first flop and shown for the whole batch.
  const Node& root = flops.front().Spot.Nodes.at(0);
  // Flops may differ in their first actions where equal bets merge.
  Columns columns;
  // Collects the names in the order in which they first appear. If one flop has check and bet 50,
  // and the next has check, bet 50 and bet 100, the columns are check, bet 50, bet 100.
  for (const FlopResult& flop : flops) {
    for (const std::string& name : ColumnsOf(flop.Spot.Nodes.at(0)).Names) {
      if (std::ranges::count(columns.Names, name) == 0) columns.Names.push_back(name);
    }
  }
  const auto by_column = [&](const FlopResult& flop) {
    const std::vector<std::string> names = ColumnsOf(flop.Spot.Nodes.at(0)).Names;
    // NaN marks a column whose action this flop doesn't have, and is shown as a dash. The search
    // below finds every name, since the columns were gathered from the same flops.
    std::vector<double> frequencies(columns.Names.size(), std::nan(""));
    for (size_t i = 0; i < names.size(); ++i) {
      frequencies[std::ranges::find(columns.Names, names[i]) - columns.Names.begin()] =
          flop.Root.OfActor().Frequencies.at(i);
    }
    return frequencies;
  };

  std::string text =
      Line(terminal, "Batch",
           fmt::format("{}, pot {}, {} behind", Counted(flops.size(), "flop"), Amount(root.Pot),
                       Amount(root.AllinBet))) +
      '\n' +
      terminal.Bold(fmt::format("{:<10}{:>10}{:>10}{:>8}{}", "Flop", "OOP EV", "IP EV", "OOP eq", columns.Header())) +
      '\n';
  // Holds OOP's averages and the shares of the first player to act; a Row has one EV, so IP's is
  // summed on its own.
  Row all{.Ev = 0, .Equity = 0, .Frequencies = std::vector<double>(columns.Names.size())};
  double ip_ev = 0;
  for (const FlopResult& flop : flops) {
    const std::vector<double> frequencies = by_column(flop);
    std::vector<std::string> cards = SplitCards(flop.Spot.Flop);
    std::ranges::sort(cards, IsCardBefore);
    text +=
        fmt::format("{:<10}{:>10}{:>10}{:>8}{}\n", fmt::to_string(fmt::join(cards, " ")), Fixed(flop.Root.Oop.Ev, 2),
                    Fixed(flop.Root.Ip.Ev, 2), Percent(flop.Root.Oop.Equity), columns.Values(frequencies));
    // Every flop weighs the same: EVs of 40 and 60 over two flops add 20 and 30, for an average of
    // 50.
    all.Ev += flop.Root.Oop.Ev / flops.size();
    ip_ev += flop.Root.Ip.Ev / flops.size();
    all.Equity += flop.Root.Oop.Equity / flops.size();
    // A flop without a size plays it never, so that each average row adds up to the whole.
    for (size_t i = 0; i < frequencies.size(); ++i) {
      // With two flops, a bet played 0.4 of the time on one and absent on the other averages 0.2.
      // Adding the NaN would spoil the whole column.
      if (!std::isnan(frequencies[i])) all.Frequencies[i] += frequencies[i] / flops.size();
    }
  }
  text += terminal.Bold(fmt::format("{:<10}{:>10}{:>10}{:>8}{}", "Average", Fixed(all.Ev, 2), Fixed(ip_ev, 2),
                                    Percent(all.Equity), columns.Values(all.Frequencies))) +
          "\n\n";

  // The last flop's progress gives the target, its unit, the time and the peak memory for the
  // closing line.
  const Progress& last = flops.back().Progress;
  double worst = 0;
  bool is_from_disk = true, is_saved = true;
  for (const FlopResult& flop : flops) {
    const Progress& progress = flop.Progress;
    worst = std::max(worst, last.Target.ends_with('%') ? progress.ExploitabilityRelative : progress.Exploitability);
    // One flop that was solved now is enough to show a time instead of "from disk", and one that
    // isn't saved is enough for the note.
    is_from_disk = is_from_disk && progress.WasSaved;
    is_saved = is_saved && progress.IsSaved;
  }
  const std::string exploitability = last.Target.ends_with('%') ? Fixed(100 * worst, 2, "%") : Fixed(worst, 3);
  return text + Line(terminal, "Solved",
                     fmt::format("{}, exploitability at most {} (target {}), {}{}{}", Counted(flops.size(), "flop"),
                                 terminal.Bold(exploitability), last.Target,
                                 is_from_disk ? "from disk" : Fixed(last.Seconds, 1, " s"),
                                 is_saved ? "" : ", not all saved", PeakText(last)));
}

std::string RefusalText(const MemoryRefused& refusal) {
  // Without an estimate for the tree, the sentence simply leaves that clause out.
  const std::string tree =
      std::isnan(refusal.TreeEstimate)
          ? ""
          : fmt::format("; the tree's {} is a cautious estimate of the whole solve", Size(refusal.TreeEstimate));
  return fmt::format(
      "The library did not start the solve: by the estimate that it checks, the solver's data need {}, more than the "
      "{} of memory available{} (QD11)",
      Size(refusal.Estimate), Size(refusal.Available), tree);
}

std::string CombosText(const Terminal& terminal, const Place& place, const NodeResult& result) {
  if (result.Actor.empty()) return "";
  // A copy, since the result is const and the sort reorders the pockets.
  std::vector<std::pair<std::string, Row>> pockets = result.Pockets;
  // The best first, and hands that meet no opponent last.
  std::ranges::stable_sort(pockets, [](const auto& one, const auto& other) {
    // NaN compares false with everything, so a plain comparison would not be a valid order for the
    // sort. This puts numbers before NaN and treats two NaNs as equal: 3, NaN, 5 becomes 5, 3,
    // NaN.
    return std::isnan(other.second.Ev) ? !std::isnan(one.second.Ev) : one.second.Ev > other.second.Ev;
  });
  const Columns columns = ColumnsOf(place.Node);
  const std::string_view opponent = result.Actor == "IP" ? "OOP" : "IP";
  std::string text = '\n' + Line(terminal, "Combos",
                                 fmt::format("{}'s {} that get here, the best first", result.Actor, pockets.size()));
  text +=
      Wrapped(terminal, "",
              fmt::format("A weight is the pocket's combos here. The node's shares, EV and equity count each combo "
                          "by the {} combos that it meets too, so the rows averaged by weight can differ from them.",
                          opponent));
  text += terminal.Bold(fmt::format("{:<8}{:>6}{:>10}{:>8}{}", "", "weight", "EV", "equity", columns.Header())) + '\n';
  for (const auto& [pocket, row] : pockets) {
    text += fmt::format("{:<8}{:>6}{:>10}{:>8}{}\n", pocket, Fixed(row.Combos, 3), Fixed(row.Ev, 2),
                        Percent(row.Equity), columns.Values(row.Frequencies));
  }
  return text;
}

std::string RunoutsText(const Terminal& terminal, const Spot& spot, const Place& place,
                        std::span<const Runout> runouts) {
  // The node after the first action supplies the column names for all the cards, so the place must
  // have at least one action.
  const Node& next = spot.Nodes.at(place.Node.Actions.at(0).Child);
  // No deal on the line so far means that this one brings the turn.
  const bool is_turn = std::ranges::none_of(spot.LineTo(place.Node), &Action::IsDeal);
  const Columns columns = ColumnsOf(next);
  size_t cards = 0;
  for (const Runout& runout : runouts) cards += runout.Cards.size();
  const std::string_view street = is_turn ? "Turn" : "River";
  // Returns before the table, which would have nothing but unreached cards in it.
  if (std::ranges::none_of(runouts, &Runout::IsReached)) {
    return '\n' + Line(terminal, street,
                       fmt::format("{} cards, on none of which a player gets to {}, so no card has numbers", cards,
                                   place.Node.Code));
  }
  std::string text =
      '\n' + Line(terminal, street, fmt::format("{} cards; those that suit symmetry makes alike share a line", cards));
  // A solution keeps a summary of each river, and solves a river again when one of its nodes is asked for.
  if (!is_turn) {
    text += Wrapped(terminal, "",
                    "Each line is the summary that the solve kept of its river. A river node shown on its own is that "
                    "river solved again from the flop and turn strategies, so its numbers can differ a little.");
  }
  text += terminal.Bold(fmt::format("{:<8}{:>10}{:>10}{:>8}{:>8}{}", "", "OOP EV", "IP EV", "OOP eq", "IP eq",
                                    columns.Header())) +
          '\n';
  for (const Runout& runout : runouts) {
    // Takes whichever player has frequencies. If neither does, Values fills the row with dashes.
    const std::vector<double>& frequencies =
        runout.Oop.Frequencies.empty() ? runout.Ip.Frequencies : runout.Oop.Frequencies;
    std::string line = fmt::format("{:<8}{:>10}{:>10}{:>8}{:>8}{}", runout.Cards.front(), Fixed(runout.Oop.Ev, 2),
                                   Fixed(runout.Ip.Ev, 2), Percent(runout.Oop.Equity), Percent(runout.Ip.Equity),
                                   columns.Values(frequencies));
    if (!runout.IsReached()) line += "   not reached";
    // The first card names the line and the others of its group follow at the end, so each group
    // needs at least one card.
    if (runout.Cards.size() > 1)
      line += "   also " + fmt::to_string(fmt::join(runout.Cards.begin() + 1, runout.Cards.end(), " "));
    text += line + '\n';
  }
  return text;
}

}  // namespace quandrel::host
