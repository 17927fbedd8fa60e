/*
 * Draws a solved node as a 13 x 13 table of starters, and picks the colour and glyph that stand
 * for each action. InksOf gives one ink per action in the actions' own order, and StrategyGrid
 * takes those inks with the result, so both must come from the same node. Grid first finds the
 * heaviest starter, then builds each cell one character at a time, asking which action covers that
 * character. Without colour the cells are glyphs under a header of ranks; with colour they carry
 * the starter's name.
 */
#include "host/view/strategy_grid.h"

#include <algorithm>
#include <cmath>

#include "host/cards.h"

namespace quandrel::host {
namespace {

constexpr Ink kFold{0x5b9bd5, "-"};
constexpr Ink kPassive{0x5cb874, "░"};
constexpr std::string_view kBetGlyphs[] = {"█", "▒", "▓", "#", "@", "%"};  // From the largest bet down.
constexpr fmt::rgb kSmallestBet = 0xf7a46b, kLargestBet = 0xc73a45, kOnlyBet = 0xee6a5b;
constexpr fmt::rgb kEmptyCell = 0x26292e, kEmptyLabel = 0x565b63, kLabel = 0x0c0d0f;

constexpr int kNarrowestCell = 3, kWidestCell = 8;

/// A starter with less than this share of the heaviest one's weight is drawn as absent.
constexpr double kLeastWeight = 0.005;
constexpr double kLeastBrightness = 0.4;

fmt::rgb Blend(fmt::rgb from, fmt::rgb to, double share) {
  const auto mix = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lerp(a, b, share)); };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

class Grid {
 public:
  Grid(const Terminal& terminal, const NodeResult& result, std::span<const Ink> inks)
      : terminal_(terminal), starters_(result.Starters), inks_(inks) {
    for (const auto& [name, row] : starters_) heaviest_ = std::max(heaviest_, row.Weight);
  }

  std::string Text() const {
    std::string text = terminal_.HasColour ? "" : RankHeader();
    for (size_t row = 0; row < kRanks.size(); ++row) {
      text += terminal_.HasColour ? ' ' : kRanks[row];
      for (size_t column = 0; column < kRanks.size(); ++column) text += ' ' + Cell(StarterAt(row, column));
      // An absent starter's centred dot leaves spaces at the end of a line, which are cut here. In
      // colour the last cell ends in an escape sequence, so its own padding stays.
      text.erase(text.find_last_not_of(' ') + 1) += '\n';
    }
    return text;
  }

 private:
  std::string RankHeader() const {
    std::string text = " ";
    for (const char rank : kRanks) text += fmt::format(" {:^{}}", rank, width_);
    return text.erase(text.find_last_not_of(' ') + 1) + '\n';
  }

  /// The action under the middle of a column, with the most aggressive one on the left.
  const Ink& InkAt(const Row& row, int column) const {
    // Takes the middle of the character and walks down from the last action, subtracting shares.
    // With a width of 4 and shares of fold 0.25, call 0.5 and bet 0.25, the middles 0.125, 0.375,
    // 0.625 and 0.875 give bet, call, call, fold. The walk stops at action 0, so shares that add
    // up to slightly less than 1 still find an ink.
    double position = (column + 0.5) / width_;
    size_t action = inks_.size() - 1;
    for (; action > 0 && position >= row.Frequencies.at(action); --action) position -= row.Frequencies[action];
    return inks_[action];
  }

  // The underline keeps the rows apart.
  std::string Cell(const std::string& starter) const {
    const std::string label = fmt::format("{:<{}}", starter, width_);
    const auto found = starters_.find(starter);
    const double weight = found == starters_.end() ? 0 : found->second.Weight / heaviest_;
    if (weight < kLeastWeight) {
      return terminal_.HasColour ? fmt::format(fg(kEmptyLabel) | bg(kEmptyCell), "{}", label)
                                 : fmt::format("{:^{}}", "·", width_);
    }
    // Half of the heaviest weight gives 0.4 + 0.5 * 0.6 = 0.7, so even a rare starter stands out
    // from an empty cell.
    const double brightness = std::lerp(kLeastBrightness, 1, weight);
    std::string cell;
    for (int column = 0; column < width_; ++column) {
      const Ink& ink = InkAt(found->second, column);
      const fmt::text_style style = fg(kLabel) | bg(Blend(kEmptyCell, ink.Colour, brightness));
      cell += terminal_.HasColour ? fmt::format(style | fmt::emphasis::underline, "{}", label[column]) : ink.Glyph;
    }
    return cell;
  }

  const Terminal& terminal_;
  const std::map<std::string, Row>& starters_;
  std::span<const Ink> inks_;
  // Each cell has a space before it and each row one leading character: 80 columns give 79 / 13 -
  // 1 = 5, and a row of 1 + 13 * 6 = 79. The lower bound keeps room for a name such as "A5s",
  // which Cell indexes by column.
  int width_ = std::clamp<int>((terminal_.Width - 1) / std::ssize(kRanks) - 1, kNarrowestCell, kWidestCell);
  double heaviest_ = 0;
};

}  // namespace

std::string Ink::Bar(const Terminal& terminal, int length) const {
  std::string bar;
  for (int i = 0; i < length; ++i) bar += terminal.HasColour ? "■" : Glyph;
  return terminal.Paint(fg(Colour), bar);
}

std::vector<Ink> InksOf(std::span<const Action> actions) {
  const int bets = static_cast<int>(std::ranges::count_if(actions, &Action::IsAggressive));
  int larger_bets = bets;
  std::vector<Ink> inks;
  for (const Action& action : actions) {
    if (action.IsAggressive()) {
      --larger_bets;
      // Relies on bets that come in rising order. Three of them get shares 1, 0.5 and 0, from the
      // lightest red to the darkest, and glyphs 2, 1 and 0. A single bet has its own colour, as
      // the division would be 0 / 0.
      inks.push_back({bets == 1 ? kOnlyBet : Blend(kLargestBet, kSmallestBet, larger_bets / (bets - 1.0)),
                      kBetGlyphs[larger_bets % std::size(kBetGlyphs)]});
    } else {
      inks.push_back(action.Type == "Fold" ? kFold : kPassive);
    }
  }
  return inks;
}

std::string StrategyGrid(const Terminal& terminal, const NodeResult& result, std::span<const Ink> inks) {
  return Grid(terminal, result, inks).Text();
}

}  // namespace quandrel::host
