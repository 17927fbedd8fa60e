/*
 * Parses, extends, cuts and suit-maps the cards dealt after the flop, and expands patterns of them
 * into concrete runouts. The three parsers drive one `RunoutsReader` cursor and differ in how they
 * treat unknown tokens and surplus places. A river is set only on top of a turn in `Runouts`,
 * while a filter may fix the river alone.
 */
#include "cards/runouts.h"

#include "cards/runouts_reader.h"
#include "cards/suit_canonicalizer.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

void RequirePostflop(Phase phase) {
  if (phase < Phase::Flop || phase > Phase::River) {
    throw ArgumentException("phase is out of range: " + ToStringSafe(phase));
  }
}

/// The live cards that fit one position of a filter.
std::vector<Card> ExpandCard(std::optional<Card> fixed, CardsSet dead) {
  std::vector<Card> cards;
  for (const Card card : Deck::CardsById) {
    if ((!fixed || card == fixed) && !dead.Contains(card)) cards.push_back(card);
  }
  return cards;
}

}  // namespace

Runouts Runouts::Parse(std::optional<std::string_view> text) {
  Runouts runouts;
  for (RunoutsReader reader(text); !reader.AtEnd(); reader.SkipDelimiter()) {
    if (const std::optional<Card> card = reader.ReadCard()) runouts = runouts.Append(*card);
  }
  return runouts;
}

void Runouts::RefuseEmpty() { throw ArgumentException("The runout has no card."); }

std::vector<Card> Runouts::Cards() const {
  if (!Turn) return {};
  return River ? std::vector{*Turn, *River} : std::vector{*Turn};
}

Runouts Runouts::Append(Card card) const {
  if (River) throw UnmatchedValueException(std::to_string(Count()));
  return Turn ? Runouts{Turn, card} : Runouts{card};
}

std::optional<Runouts> Runouts::TryGetForPhase(quandrel::Phase phase) const {
  RequirePostflop(phase);
  // The comparison keeps `ForPhase` from failing on a missing card: a lone turn asked for the
  // river gives none.
  return phase <= Phase() ? std::optional(ForPhase(phase)) : std::nullopt;
}

Runouts Runouts::ForPhase(quandrel::Phase phase) const {
  const int count = PostflopIndex(phase);
  Runouts part;
  if (count >= 1) part.Turn = QD_GUARD(NotNull, Turn);
  if (count >= 2) part.River = QD_GUARD(NotNull, River);
  return part;
}

Runouts Runouts::Map(SuitMapper mapper) const {
  const auto map = [&](std::optional<Card> card) { return card ? std::optional(mapper.Map(*card)) : std::nullopt; };
  return {map(Turn), map(River)};
}

Runouts Runouts::Canonicalize(SuitIsomorphism symmetry) const {
  // The turn and the river are fixed in separate calls because their order matters. Under full
  // symmetry "Ah|Kd" and "As|Kh" both become "Ac|Kd"; a single call would leave the two suits
  // interchangeable and could tell them apart.
  SuitCanonicalizer canonicalizer(symmetry);
  if (Turn) canonicalizer.FixSuits({Turn->Suit()});
  if (River) canonicalizer.FixSuits({River->Suit()});
  return Map(canonicalizer.Resolve());
}

std::string Runouts::ToText() const { return IsEmpty() ? "#" : JoinToString(Cards(), "|"); }
std::string Runouts::ToKey() const { return IsEmpty() ? "#" : JoinToString(Cards(), ""); }

RunoutsFilter RunoutsFilter::Parse(std::optional<std::string_view> text) {
  RunoutsFilter filter;
  RunoutsReader reader(text);
  for (int position = 0; !reader.AtEnd(); ++position, reader.SkipDelimiter()) {
    if (reader.SkipWildcard() || reader.AtDelimiter()) continue;
    const std::optional<Card> card = reader.ReadCard();
    // Checked only once a token has been read, so a "?" or a bare delimiter in a third place still
    // passes.
    if (position > 1) throw PreconditionException("");
    (position == 0 ? filter.Turn : filter.River) = card;
  }
  return filter;
}

std::optional<RunoutsFilter> RunoutsFilter::TryParseExact(std::optional<std::string_view> text) {
  RunoutsFilter filter;
  RunoutsReader reader(text);
  for (int position = 0; !reader.AtEnd(); ++position) {
    if (position > 1) return std::nullopt;
    if (!reader.SkipWildcard() && !reader.AtDelimiter()) {
      // `ReadCard` needs two characters, so the length is tested first and a lone character yields
      // none.
      const std::optional<Card> card = reader.HasCardToken() ? reader.ReadCard() : std::nullopt;
      if (!card) return std::nullopt;
      (position == 0 ? filter.Turn : filter.River) = card;
    }
    reader.SkipDelimiter();
  }
  return filter;
}

std::vector<Runouts> RunoutsFilter::ToRunouts(Phase phase, CardsSet dead) const {
  RequirePostflop(phase);
  if (FixesCardAfter(phase)) return {};
  if (phase == Phase::Flop) return {Runouts{}};

  std::vector<Runouts> runouts;
  for (const Card turn : ExpandCard(Turn, dead)) {
    if (phase == Phase::Turn) {
      runouts.push_back({turn});
    } else {
      // Adding the turn to the dead cards keeps it from coming again as the river. With 52 cards,
      // three of them dead, an open pattern gives 49 * 48 = 2352 runouts.
      for (const Card river : ExpandCard(River, dead | turn)) runouts.push_back({turn, river});
    }
  }
  return runouts;
}

std::string RunoutsFilter::ToText() const {
  // `Runouts::ToText` goes by the turn alone and would print "#" for a lone river.
  return River && !Turn ? "?|" + River->Text() : Runouts{Turn, River}.ToText();
}

}  // namespace quandrel
