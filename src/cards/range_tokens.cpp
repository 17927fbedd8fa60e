/*
 * Generates the closed vocabulary of range notation once, on first use, and serves it to both the
 * reader and the writer. Each token's text is stored with the pockets it names, collected by
 * filtering the deck's hand classes by rank and suitedness. Reading is then a lookup by text,
 * while the writer walks a sorted list of pointers to the tokens it may use and asks `CanCover` of
 * each.
 */
#include "cards/range_tokens.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace quandrel {
namespace {

using Classes = std::vector<HandClass>;

enum class Use { ReadAndWritten, OnlyRead };

/// What a suffix keeps of the unpaired classes.
struct Suitedness {
  std::string_view Suffix;
  std::optional<HandClassType> Type;  ///< None for both.
};

constexpr Suitedness kEitherSuitedness = {"", std::nullopt};
constexpr std::array<Suitedness, 3> kSuitednesses = {
    {kEitherSuitedness, {"s", HandClassType::Suited}, {"o", HandClassType::Offsuit}}};

/// The ranks from `Lowest` to `Highest`, both included.
struct RankRun {
  Rank Lowest;
  Rank Highest;

  bool Contains(Rank rank) const { return rank >= Lowest && rank <= Highest; }
};

// Empty for the ace, as `RanksBelow` is for the two, so the loops over them need no special case
// at the ends.
std::span<const Rank> RanksAbove(Rank rank) { return std::span(Deck::Ranks).subspan(ToIndex(rank) + 1); }
std::span<const Rank> RanksBelow(Rank rank) { return std::span(Deck::Ranks).first(ToIndex(rank)); }

std::string TextOf(Rank high, Rank low) { return {ToChar(high), ToChar(low)}; }
std::string AnyKickerText(Rank high) { return {ToChar(high), 'x'}; }

Classes PairClasses(RankRun ranks) {
  Classes classes;
  std::ranges::copy_if(Deck::HandClasses, std::back_inserter(classes), [&](HandClass hand) {
    return hand.Type() == HandClassType::Pair && ranks.Contains(hand.High());
  });
  return classes;
}

Classes UnpairedClasses(RankRun highs, RankRun lows, Suitedness suitedness = kEitherSuitedness) {
  Classes classes;
  std::ranges::copy_if(Deck::HandClasses, std::back_inserter(classes), [&](HandClass hand) {
    return highs.Contains(hand.High()) && lows.Contains(hand.Low()) && hand.Type() != HandClassType::Pair &&
           (!suitedness.Type || hand.Type() == suitedness.Type);
  });
  return classes;
}

/// Generates every token. Their order breaks the writer's ties, so stored keys depend on it.
class Vocabulary {
 public:
  static const Vocabulary& Instance() {
    static const auto& instance = *new Vocabulary;
    return instance;
  }

  TokenTable<RangeToken> Tokens;
  // These point into `Tokens`, so its entries must keep their addresses as more tokens are added.
  std::vector<const RangeToken*> WriterTokens;

 private:
  Vocabulary() {
    for (const Pocket pocket : Deck::Pockets) {
      Add({pocket.Text(), {pocket}});
      // Both spellings are open to the writer, but the sort keeps them in this order. "AcKd" is
      // tried before "KdAc" and leaves it nothing to cover.
      Add({pocket.ReversedText(), {pocket}});
    }
    for (const HandClass hand_class : Deck::HandClasses) Add(hand_class.Text(), {hand_class}, Use::ReadAndWritten);
    for (const Rank rank : Deck::Ranks) AddPairRuns(rank);
    for (const Rank rank : Deck::Ranks) AddKickerRuns(rank);
    for (const Rank rank : Deck::Ranks) AddHighCardRuns(rank);

    // Runs after all tokens are added. "22+" and "AA-22" both name 78 pockets, so the shorter
    // "22+" goes first; tokens equal in both respects keep the order in which they were generated.
    std::ranges::stable_sort(WriterTokens, {}, [](const RangeToken* token) {
      return std::pair(-std::ssize(token->Pockets), token->Text.size());
    });
  }

  void AddPairRuns(Rank from) {
    // A run spans at least two ranks, so there is no "AA+"; single pairs come from the class
    // tokens.
    for (const Rank to : RanksAbove(from)) {
      const Classes classes = PairClasses({from, to});
      const std::string lowest = TextOf(from, from), highest = TextOf(to, to);
      Add(highest + "-" + lowest, classes, Use::ReadAndWritten);
      Add(lowest + "-" + highest, classes, Use::OnlyRead);
      if (to == Rank::Ace) Add(lowest + "+", classes, Use::ReadAndWritten);
    }
  }

  void AddKickerRuns(Rank high) {
    for (const Rank from : RanksBelow(high)) {
      Add(TextOf(high, from), UnpairedClasses({high, high}, {from, from}), Use::ReadAndWritten);
      for (const Rank to : RanksAbove(from)) {
        // A kicker must rank below the high card, so the runs for K end at Q at the latest.
        if (to == high) break;
        for (const Suitedness suitedness : kSuitednesses) AddKickerRun(high, {from, to}, suitedness);
      }
    }
  }

  void AddKickerRun(Rank high, RankRun kickers, Suitedness suitedness) {
    const Classes classes = UnpairedClasses({high, high}, kickers, suitedness);
    const std::string suffix(suitedness.Suffix);
    const std::string lowest = TextOf(high, kickers.Lowest) + suffix, highest = TextOf(high, kickers.Highest) + suffix;
    Add(lowest + "-" + highest, classes, Use::ReadAndWritten);
    Add(highest + "-" + lowest, classes, Use::OnlyRead);
    // Only a run that reaches the highest possible kicker can be written with "+": KT to KQ is
    // also "KT+", but KT to KJ is not. If it starts at the two as well, it holds every kicker, and
    // "Kx" names it too.
    if (ToIndex(kickers.Highest) + 1 < ToIndex(high)) return;
    Add(lowest + "+", classes, Use::ReadAndWritten);
    if (kickers.Lowest == Rank::Two) Add(AnyKickerText(high) + suffix, classes, Use::OnlyRead);
  }

  void AddHighCardRuns(Rank from) {
    for (const Rank to : RanksAbove(from)) {
      // `to` limits the low card, not the high one: "Tx-Jx" takes in A2 and T9 but not AQ. With
      // `to` at the ace the limit excludes nothing, so "Kx+" is every unpaired class whose high
      // card is a king or an ace.
      const Classes classes = UnpairedClasses({from, Rank::Ace}, {Rank::Two, to});
      Add(AnyKickerText(from) + "-" + AnyKickerText(to), classes, Use::OnlyRead);
      if (to == Rank::Ace) Add(AnyKickerText(from) + "+", classes, Use::OnlyRead);
    }
  }

  void Add(std::string text, const Classes& classes, Use use) {
    std::vector<Pocket> pockets;
    for (const HandClass hand_class : classes) std::ranges::copy(hand_class.Pockets(), std::back_inserter(pockets));
    Add({std::move(text), std::move(pockets), classes, use == Use::ReadAndWritten});
  }

  void Add(RangeToken token) {
    // The key needs its own copy, since the token that holds the text is moved in the same call.
    const std::string text = token.Text;
    const RangeToken& added = Tokens.Add(text, std::move(token));
    if (added.Preferable) WriterTokens.push_back(&added);
  }
};

}  // namespace

// A single pocket that is neither remaining nor blocked rules the token out. A token of blocked
// pockets alone is refused too, as it would add text without covering anything.
bool RangeToken::CanCover(const PocketSet& remaining, const PocketSet& blocked) const {
  bool useful = false;
  for (const Pocket pocket : Pockets) {
    if (remaining.Contains(pocket)) {
      useful = true;
    } else if (!blocked.Contains(pocket)) {
      return false;
    }
  }
  return useful;
}

std::string RangeToken::ToString() const {
  ToStringHelper text("RangeToken");
  text.Add(Text);
  if (!Preferable) text.AddNamed("Preferable", false);
  return text.ToString();
}

const TokenTable<RangeToken>& PokerPockets::Tokens() { return Vocabulary::Instance().Tokens; }
std::span<const RangeToken* const> PokerPockets::WriterTokens() { return Vocabulary::Instance().WriterTokens; }

}  // namespace quandrel
