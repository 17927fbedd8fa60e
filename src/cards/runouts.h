#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards_set.h"
#include "cards/suit_isomorphism.h"
#include "utilities/phase.h"

namespace quandrel {

/// The cards dealt after the flop. The empty runout stands for the flop itself, and sorts first.
struct Runouts {
  std::optional<Card> Turn;
  std::optional<Card> River;  ///< Only after a turn.

  /// Reads "AcKd" or "Ac|Kd", with any one punctuation mark or space after a card. No text, "" and "#" are the empty
  /// runout. Two characters that name no card are passed over; a single character left, or a third card, fails.
  static Runouts Parse(std::optional<std::string_view> text);

  constexpr int Count() const { return River ? 2 : Turn ? 1 : 0; }
  constexpr bool IsEmpty() const { return !Turn; }

  /// The street that these cards lead to.
  constexpr quandrel::Phase Phase() const { return kPostflopPhases[Count()]; }

  /// The turn, then the river, as far as they are dealt.
  std::vector<Card> Cards() const;
  constexpr CardsSet ToCardsSet() const { return CardsSet::FromCard(Turn) | CardsSet::FromCard(River); }

  /// The empty runout has neither a last card nor a parent: an `ArgumentException`.
  constexpr Card Last() const {
    if (!Turn) RefuseEmpty();
    return River ? *River : *Turn;
  }
  constexpr Runouts Parent() const {
    if (!Turn) RefuseEmpty();
    return River ? Runouts{Turn} : Runouts{};
  }

  /// Fails after the river.
  Runouts Append(Card card) const;

  /// The part that leads to a postflop street. If a card of it is missing, the first answers none and the second fails.
  std::optional<Runouts> TryGetForPhase(quandrel::Phase phase) const;
  Runouts ForPhase(quandrel::Phase phase) const;

  /// Whether the two agree wherever both have a card.
  constexpr bool Matches(Runouts other) const {
    return (!Turn || !other.Turn || Turn == other.Turn) && (!River || !other.River || River == other.River);
  }

  Runouts Map(SuitMapper mapper) const;

  /// The same runout for all those that `symmetry` turns into each other.
  Runouts Canonicalize(SuitIsomorphism symmetry) const;

  /// "#", "Ac" or "Ac|Kd".
  std::string ToText() const;
  /// "#", "Ac" or "AcKd".
  std::string ToKey() const;
  std::string ToString() const { return ToText(); }

  auto operator<=>(const Runouts&) const = default;
  friend constexpr size_t hash_value(Runouts runouts) {
    return (runouts.Turn ? runouts.Turn->Id() + 1 : 0) + (runouts.River ? runouts.River->Id() + 1 : 0) * 64;
  }

 private:
  [[noreturn]] static void RefuseEmpty();
};

/// A pattern of runouts, in which an absent card stands for any card.
struct RunoutsFilter {
  std::optional<Card> Turn;
  std::optional<Card> River;

  /// Reads the texts of `Runouts::Parse`, where "?", a delimiter or an unknown token in a card's place is any card.
  static RunoutsFilter Parse(std::optional<std::string_view> text);

  /// Reads what `Parse` does, except where it would guess: none for a token that names no card ("kh", "Xx"), a third
  /// place or a single character left. A delimiter that ends the text ends it as it does for `Parse`: "Kh|" is "Kh",
  /// and "??" and "?|" are any card. The cards are not checked against each other.
  static std::optional<RunoutsFilter> TryParseExact(std::optional<std::string_view> text);

  /// The runouts that lead to a postflop street, fit the pattern and hold no dead card, in deck order. There are none
  /// if the pattern fixes a card of a later street.
  std::vector<Runouts> ToRunouts(Phase phase, CardsSet dead) const;

  /// Whether it fixes a card that is dealt after `phase` begins, and so lets no runout of that street through.
  constexpr bool FixesCardAfter(Phase phase) const {
    return (Turn && phase < Phase::Turn) || (River && phase < Phase::River);
  }

  /// Whether it lets through all that `other` does.
  constexpr bool Covers(RunoutsFilter other) const {
    return (!Turn || Turn == other.Turn) && (!River || River == other.River);
  }

  /// "#", "Ac", "?|Kd" or "Ac|Kd".
  std::string ToText() const;
  std::string ToString() const { return ToText(); }

  bool operator==(const RunoutsFilter&) const = default;
  friend constexpr size_t hash_value(RunoutsFilter filter) { return hash_value(Runouts{filter.Turn, filter.River}); }
};

}  // namespace quandrel
