/*
 * Gathers cards field by field until they make a flop, so "2h 3h 4h:0.5" gives one flop from three
 * fields.
 */
#include "api/commands/solving/flop_list.h"

#include <algorithm>
#include <utility>

#include "cards/cards_set.h"
#include "utilities/preconditions.h"
#include "utilities/text/strings.h"

namespace quandrel {

std::vector<std::string> ParseFlopList(std::string_view text) {
  constexpr int kFlopSize = CommunityCardsCount(Phase::Flop);
  std::vector<std::string> flops;
  CardsSet current;
  for (const std::string_view field : Split(text, " \n\r,;")) {
    current |= CardsSet::Parse(Trim(field.substr(0, field.find(':'))));
    // A field that takes the flop past three cards fails, as "AsKd 7c2h" does.
    if (Preconditions::AtMost(current.Count(), kFlopSize, "current.Count") < kFlopSize) continue;
    std::string flop = std::exchange(current, {}).ToString();
    if (std::ranges::find(flops, flop) != flops.end()) continue;
    // Repeats are skipped above, so they never count towards the limit.
    if (flops.size() == kMaxBatchFlops) {
      Preconditions::FailWith("flops", "a batch has at most ", kMaxBatchFlops, " different flops");
    }
    flops.push_back(std::move(flop));
  }
  // One or two cards left over fail the whole text.
  Preconditions::IsTrue(current.IsEmpty(), "current.IsEmpty");
  return flops;
}

}  // namespace quandrel
