/*
 * Turns the text of a tournament summary into its name, prizes by place, field size and prize
 * pool. `ParseTournament` splits the text once, and each reader scans the same lines
 * independently. The prizes are read first, so a text without usable ones throws before the rest
 * is looked at. Amounts stay whole hundredths until `ToChips`.
 */
#include "service/hands/parse_tournament.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <fmt/core.h>

#include "domain/task/payouts_dto.h"
#include "service/hands/scanning.h"
#include "utilities/failure.h"
#include "utilities/text/number_text.h"

namespace quandrel {
namespace {

/// The 3 of "3: name (country), $18.00 (20%)".
std::optional<int> PlaceOf(std::string_view line) {
  // Without a colon `Before` gives the whole line, so nothing is left to start with ": " and the
  // line is no place.
  const std::string_view number = Before(line, ":");
  return line.substr(number.size()).starts_with(": ") ? ParseInteger<int>(number) : std::nullopt;
}

/// Zero for a place that is not paid, or not decided yet.
Cents PrizeOf(std::string_view line) {
  const size_t comma = line.rfind(", ");
  // A final comma means an empty prize; an earlier ", " within the name must not be taken for it.
  if (comma == std::string_view::npos || line.ends_with(',')) return 0;
  return LeadingAmount(line.substr(comma + 2)).value_or(0);
}

/// The paid places, which must follow each other from the first. Players who go out together share the better one.
std::vector<Cents> ReadPrizes(const std::vector<std::string_view>& lines) {
  std::vector<Cents> prizes;
  int previous = 0;
  for (const std::string_view line : lines) {
    const std::optional<int> place = PlaceOf(line);
    if (!place) continue;
    // Compares with the place before and stores this one in one step. Equal places pass.
    if (*place < std::exchange(previous, *place)) throw ArgumentException("The places are out of order");
    if (PrizeOf(line) == 0) continue;
    const int next = static_cast<int>(prizes.size()) + 1;
    // Places 1, 2, 2, 4 fill four entries; with 1, 3 the second finds `next` = 2 and throws.
    if (*place > next) throw ArgumentException(fmt::format("The summary gives no prize for place {}", next));
    prizes.push_back(PrizeOf(line));
  }
  if (prizes.empty()) throw ArgumentException("The text holds no prizes: each needs a line like \"1: name, $45.00\"");
  return prizes;
}

/// What follows `marker` in the first line that has it.
std::string_view Find(const std::vector<std::string_view>& lines, std::string_view marker) {
  const auto found = std::ranges::find_if(lines, [&](std::string_view line) { return !After(line, marker).empty(); });
  return found == lines.end() ? std::string_view() : After(*found, marker);
}

/// From "9 players", or else the last place listed.
int ReadFieldSize(const std::vector<std::string_view>& lines) {
  int players = 0;
  for (const std::string_view line : lines) {
    const std::optional<Cents> count = line.ends_with(" players") ? LeadingAmount(line) : std::nullopt;
    // "9 players" is read as 900 hundredths, hence the division. A place line whose name ends in "
    // players" is no count.
    if (count && !PlaceOf(line)) return static_cast<int>(*count / 100);
    players = std::max(players, PlaceOf(line).value_or(0));
  }
  return players;
}

}  // namespace

TournamentDto ParseTournament(std::string_view text) {
  const std::vector<std::string_view> lines = NonBlankLines(text);
  const std::vector<Cents> prizes = ReadPrizes(lines);
  std::vector<double> places;
  for (const Cents prize : prizes) places.push_back(ToChips(prize));

  const Cents paid = std::reduce(prizes.begin(), prizes.end());
  // The delimiters are a set: the number ends at the first comma or space.
  const std::string_view number = Before(Find(lines, "Tournament #"), ", ");
  const std::string name = number.empty() ? "Tournament" : fmt::format("Tournament #{}", number);
  return {.Name = name,
          .Payouts = PayoutsDto::FormatNumbers(places),
          .SngPlayerCount = ReadFieldSize(lines),
          .PrizePool = ToChips(LeadingAmount(Find(lines, "Prize Pool:")).value_or(paid)),
          .DisplayName = name};
}

}  // namespace quandrel
