/*
 * Turns card text into sets, tells a board's street from its size and lists the larger sets around
 * a given one, with unreadable text travelling as an empty optional until `Parse` makes it an
 * exception.
 */
#include "cards/cards_set.h"

#include "utilities/bits/combinations.h"
#include "utilities/preconditions.h"
#include "utilities/text/strings.h"

namespace quandrel {

void CardsSet::Refuse(uint64_t mask) {
  Preconditions::FailWith("invalid card id", std::bit_floor(mask), " >= ", Full.Mask() + 1);
}

CardsSet CardsSet::Parse(std::string_view text) {
  // "NO" adds nothing and a repeated card merges, so the set can be smaller than the parsed list.
  return FromCards(Preconditions::NotNull(PokerPockets::ParseCards(text), "PokerPockets.ParseCards(cardsString)"));
}

Phase CardsSet::Phase() const {
  const int count = Count();
  // One or two cards count as preflop too, not as an error.
  if (count < CommunityCardsCount(Phase::Flop)) return Phase::Preflop;
  for (const auto phase : kPostflopPhases) {
    if (count == CommunityCardsCount(phase)) return phase;
  }
  throw ArgumentException("Count is out of range for a board: " + std::to_string(count));
}

std::vector<CardsSet> CardsSet::ExtendTo(int count) const {
  const int held = Count();
  if (count < held || count > kCardCount) return {};
  const std::span<const uint64_t> additions = GenerateMasks(kCardCount - held, count - held);
  std::vector<CardsSet> sets;
  sets.reserve(additions.size());
  // An addition numbers only the free positions, and `Expand` spreads it around the held bits. A
  // flop extended to four cards gives 49 sets.
  for (const uint64_t addition : additions) sets.emplace_back(mask_ | SkipMask{mask_}.Expand(addition));
  return sets;
}

std::string CardsSet::ToString() const { return JoinToString(*this, ""); }

std::optional<std::vector<std::optional<Card>>> PokerPockets::ParseCards(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::vector<std::optional<Card>> cards;
  for (std::string_view field : Split(*text, kSeparators)) {
    for (field = Trim(field); !field.empty(); field.remove_prefix(2)) {
      const std::string_view token = field.substr(0, 2);
      const std::optional<Card> card = Card::TryParse(token);
      // A lone last character, as in "Acd", fails here, before `remove_prefix(2)` could run past
      // the end.
      if (!card && token != "NO" && token != "No") return std::nullopt;
      cards.push_back(card);
    }
  }
  return cards;
}

}  // namespace quandrel
