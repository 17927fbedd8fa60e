/*
 * Names what a pocket makes on a board and what it may still draw to. `Classify` evaluates the
 * combined hand once for the made hand, then tries out the coming cards to count flush and
 * straight outs. Both results become facts that are run through an ordered rule table, where the
 * first match gives the category. The same tables supply the label index, and compile-time checks
 * tie them to the display orders in the header.
 */
#include "cards/hand_categories.h"

#include <algorithm>

#include "cards/hand_evaluator.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

using enum HandValueKind;

// Two pocket cards and five on the board; no runout is counted beyond this size.
constexpr int kShowdownCardCount = 7;

/// What the tests of a made hand look at.
class Holding {
 public:
  Holding(CardsSet board, Pocket pocket, HandValue value) : pocket_(pocket), kind_(value.Kind()) {
    // The value is that of board and pocket together, so this rank may come from the board alone.
    top_rank_ = (kind_ == HighCard ? value.KickerRanks() : value.PrimaryRanks()).front();
    // `CardsById` runs from aces down to twos, which is what leaves `board_ranks_` falling without
    // a sort. Places count cards, not distinct ranks: on K K 7 the king holds places 0 and 1.
    for (const Card card : Deck::CardsById) {
      if (board.Contains(card)) board_ranks_.push_back(card.Rank());
    }
  }

  bool Is(HandValueKind kind) const { return kind_ == kind; }
  bool Is(HandValueKind kind, Rank top_rank) const { return kind_ == kind && top_rank_ == top_rank; }
  bool HasPocketPair() const { return pocket_.Card1().Rank() == pocket_.Card2().Rank(); }

  // One pair, measured against the board's card at a place: 0 is its highest.
  bool IsPairOf(size_t place) const { return Is(OnePair) && top_rank_ == BoardRank(place); }
  // Being above place 0 implies being above the later places, so the rules must ask in rising
  // order. On K 9 4, aces are an "OverPair", queens pass only place 1 and are a "Strong Pair",
  // sevens pass only place 2 and are a "Medium Pair".
  bool IsPairAbove(size_t place) const { return Is(OnePair) && top_rank_ > BoardRank(place); }
  bool IsPairBelow(size_t place) const { return Is(OnePair) && top_rank_ < BoardRank(place); }

  /// Whether the pocket holds the highest rank that the board lacks.
  bool HasTopKicker() const {
    // Searches from the ace down. On A K 7 the first rank missing is the queen, so AQ has the top
    // kicker and AJ does not.
    const auto kicker = std::find_if(Deck::Ranks.rbegin(), Deck::Ranks.rend(),
                                     [this](Rank rank) { return std::ranges::count(board_ranks_, rank) == 0; });
    return kicker != Deck::Ranks.rend() && (pocket_.Card1().Rank() == *kicker || pocket_.Card2().Rank() == *kicker);
  }

 private:
  Rank BoardRank(size_t place) const {
    // Reached only for one pair, since the callers test the kind first. The rules go no further
    // than place 2, so a flop is enough.
    if (place >= board_ranks_.size()) throw InvalidOperationException("The board has too few cards to rank a pair.");
    return board_ranks_[place];
  }

  Pocket pocket_;
  HandValueKind kind_;
  Rank top_rank_;                  ///< The highest rank of those that make the hand, or its high card.
  std::vector<Rank> board_ranks_;  ///< Falling, with repeats.
};

/// How many runouts improve a hand to a flush, and how many to a straight.
struct Outs {
  int Flush = 0;
  int Straight = 0;
};

/// What the tests of a draw look at.
struct Draws {
  Outs Direct;    ///< With the next card.
  Outs Backdoor;  ///< With the next two.
};

/// An out must beat the kind of hand that the pocket has now, and the kind that the board would make by itself.
Outs CountOuts(CardsSet hand, Pocket pocket, HandValueKind current, int runout_size) {
  Outs outs;
  const int size = hand.Count() + runout_size;
  // This makes the river free of draws and the turn free of backdoor ones: six cards and two more
  // would be eight. A flush or better has nothing left to gain here, which relies on the kinds
  // being declared in rising order.
  if (size > kShowdownCardCount || current >= Flush) return outs;
  for (const CardsSet cards : hand.ExtendTo(size)) {
    const HandValueKind made = HandEvaluator::Evaluate(cards).Kind();
    if (made != Straight && made != Flush && made != StraightFlush) continue;
    // Taking the pocket out leaves the board with its runout. If those cards make the flush by
    // themselves, the baseline is already `Flush` and the runout is no out.
    const HandValueKind baseline = std::max(current, HandEvaluator::Evaluate(cards - pocket.Cards()).Kind());
    // A straight flush can count as both sorts of out. A pocket that already has a straight can
    // still gain flush outs, but no straight ones.
    outs.Flush += made != Straight && baseline < Flush;
    outs.Straight += made != Flush && baseline < Straight;
  }
  return outs;
}

template <class Facts>
struct CategoryRule {
  HandCategory Category;
  // A plain function pointer, so the rules can't capture anything and the tables can be
  // `constexpr`.
  bool (*Holds)(const Facts&);
};

// In both tables the first rule that holds decides.
constexpr CategoryRule<Holding> kMadeHands[] = {
    {{"Royal flush"}, [](const Holding& hand) { return hand.Is(StraightFlush, Rank::Ace); }},
    {{"Straight flush"}, [](const Holding& hand) { return hand.Is(StraightFlush); }},
    {{"Four of a kind"}, [](const Holding& hand) { return hand.Is(Quads); }},
    {{"Full house"}, [](const Holding& hand) { return hand.Is(FullHouse); }},
    {{"A-high flush", "Flush"}, [](const Holding& hand) { return hand.Is(Flush, Rank::Ace); }},
    {{"K-high flush", "Flush"}, [](const Holding& hand) { return hand.Is(Flush, Rank::King); }},
    {{"Weak flush", "Flush"}, [](const Holding& hand) { return hand.Is(Flush); }},
    {{"Straight"}, [](const Holding& hand) { return hand.Is(Straight); }},
    {{"Set"}, [](const Holding& hand) { return hand.Is(Trips) && hand.HasPocketPair(); }},
    {{"Trips"}, [](const Holding& hand) { return hand.Is(Trips); }},
    {{"Two Pair"}, [](const Holding& hand) { return hand.Is(TwoPair); }},
    {{"TP TK", "Top Pair"}, [](const Holding& hand) { return hand.IsPairOf(0) && hand.HasTopKicker(); }},
    {{"TP WK", "Top Pair"}, [](const Holding& hand) { return hand.IsPairOf(0); }},
    {{"2nd Pair"}, [](const Holding& hand) { return hand.IsPairOf(1); }},
    {{"3rd Pair"}, [](const Holding& hand) { return hand.IsPairOf(2); }},
    {{"OverPair"}, [](const Holding& hand) { return hand.IsPairAbove(0); }},
    {{"Strong Pair"}, [](const Holding& hand) { return hand.IsPairAbove(1); }},
    {{"Medium Pair"}, [](const Holding& hand) { return hand.IsPairAbove(2); }},
    {{"Weak Pair"}, [](const Holding& hand) { return hand.IsPairBelow(2); }},
    {{"A-high", "High card"}, [](const Holding& hand) { return hand.Is(HighCard, Rank::Ace); }},
    {{"K-high", "High card"}, [](const Holding& hand) { return hand.Is(HighCard, Rank::King); }},
    {{"Nothing", "High card"}, [](const Holding&) { return true; }},
};

// Straight outs are compared exactly: eight is two ranks of four cards each, at the ends or
// inside, as with 6 and 10 for 5 7 8 9 J. Four is a single rank. Any other count falls through to
// the backdoor rules.
constexpr CategoryRule<Draws> kDraws[] = {
    {{"Combo Draw"}, [](const Draws& draws) { return draws.Direct.Flush > 0 && draws.Direct.Straight > 0; }},
    {{"Flush Draw"}, [](const Draws& draws) { return draws.Direct.Flush > 0; }},
    {{"OESD"}, [](const Draws& draws) { return draws.Direct.Straight == 8; }},
    {{"Gutshot"}, [](const Draws& draws) { return draws.Direct.Straight == 4; }},
    {{"BD_FD_SD"}, [](const Draws& draws) { return draws.Backdoor.Flush > 0 && draws.Backdoor.Straight > 0; }},
    {{"BD_FD"}, [](const Draws& draws) { return draws.Backdoor.Flush > 0; }},
    {{"BD_SD"}, [](const Draws& draws) { return draws.Backdoor.Straight > 0; }},
    {{"No Draw"}, [](const Draws&) { return true; }},
};

// Adding or renaming a rule without changing the display order to match stops the build.
constexpr bool ShowsEachOnce(const auto& order, const auto& rules) {
  return std::size(order) == std::size(rules) && std::ranges::all_of(rules, [&](const auto& rule) {
           return std::ranges::count(order, rule.Category.Name) == 1;
         });
}

static_assert(ShowsEachOnce(HandCategories::MadeHandStaticOrder, kMadeHands));
static_assert(ShowsEachOnce(HandCategories::DrawStaticOrder, kDraws));

/// The last rule of each table always holds.
template <class Rules, class Facts>
HandCategory FirstMatch(const Rules& rules, const Facts& facts) {
  // Narrow rules must stand before wide ones: with "Trips" ahead of "Set", no hand would ever be a
  // set. The catch-all at the end keeps the search from returning the end iterator, which must not
  // be dereferenced.
  return std::ranges::find_if(rules, [&](const auto& rule) { return rule.Holds(facts); })->Category;
}

}  // namespace

std::string HandCategory::ToString() const {
  return ToStringHelper("HandCategory").Add(Name).AddIfPresent(Group).ToString();
}

HandClassification HandCategories::Classify(HandCards board, Pocket pocket) {
  if (!board.Cards.Compatible(pocket)) throw PreconditionException("community.CardsSet.Compatible(pocket)");
  Preconditions::IsTrue(board.IsValid(), "board.IsValid()");
  const HandCards hand = HandCards::Combine(board, pocket.HandCards());
  const HandValue value = HandEvaluator::Evaluate(hand);
  // From a flop this tries 47 runouts of one card and 1081 of two.
  const Draws draws = {.Direct = CountOuts(hand.Cards, pocket, value.Kind(), 1),
                       .Backdoor = CountOuts(hand.Cards, pocket, value.Kind(), 2)};
  return {FirstMatch(kMadeHands, Holding(board.Cards, pocket, value)), FirstMatch(kDraws, draws)};
}

// The views refer to string literals in the tables, so they stay valid after the call.
std::vector<std::string_view> HandCategories::CreateIndex() {
  std::vector<std::string_view> labels;
  for (const auto& rule : kMadeHands) labels.push_back(rule.Category.Name);
  for (const auto& rule : kDraws) labels.push_back(rule.Category.Name);
  for (const auto& rule : kMadeHands) {
    const auto& group = rule.Category.Group;
    // Several rules share a group, and a group is listed once: "Flush" comes from three rules but
    // is added by the first.
    if (group && std::ranges::count(labels, *group) == 0) labels.push_back(*group);
  }
  return labels;
}

}  // namespace quandrel
