/*
 * Builds the tables that leaf values on a board need, and evaluates leaves with them. The base
 * constructor describes both lists for card removal, and the derived constructors make the sweep
 * plans from that. On the river, bounds found by merging the sorted hand values let one sweep
 * settle a showdown. On earlier streets, a sweep values each runout as a tie, and products with
 * matrices of won and lost runouts add the rest.
 */
#include "static/showdown/static_data.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "cards/hand_evaluator.h"
#include "cards/suit_canonicalizer.h"
#include "static/showdown/showdown_counts.h"
#include "utilities/prefetch.h"

namespace quandrel {
namespace {

using CardGroups = std::array<uint8_t, kCardCount>;

// If hearts and spades can be exchanged, the ace of hearts and the ace of spades both get the id
// of the same one of them.
CardGroups GroupCards(SuitIsomorphism symmetry) {
  CardGroups groups{};
  for (const Suit suit : Deck::Suits) {
    const Suit canonical = SuitCanonicalizer(symmetry).FixSuits({suit}).Resolve().Map(suit);
    for (const Rank rank : Deck::Ranks)
      groups[Card(rank, suit).Id()] = static_cast<uint8_t>(Card(rank, canonical).Id());
  }
  return groups;
}

std::vector<PocketCards> DescribeCards(const StreetPockets& own, const StreetPockets& opponent,
                                       const CardGroups& groups) {
  std::vector<PocketCards> described;
  described.reserve(own.Count());
  for (const Pocket pocket : own) {
    described.push_back({.FirstGroup = groups[pocket.Card1().Id()],
                         .SecondGroup = groups[pocket.Card2().Id()],
                         .Sibling = static_cast<int16_t>(opponent.IndexOf(pocket))});
  }
  // With three exchangeable suits, a pair of aces in two of them stands for 3 pockets, 2 of which
  // hold its first card: `Weight` is 3 and `FirstCount` 2. `SecondCount` stays 0, since both cards
  // add to one group sum, which would otherwise take in the same pockets twice.
  for (const Pocket member : own.Members()) {
    const int position = own.IndexOf(member);
    PocketCards& cards = described[position];
    ++cards.Weight;
    cards.FirstCount += member.Contains(own[position].Card1());
    cards.SecondCount += cards.FirstGroup != cards.SecondGroup && member.Contains(own[position].Card2());
  }
  return described;
}

// The players hold four cards, so a flop leaves 45 * 44 ordered runouts and a turn 44. On a full
// board the loop does not run and the product stays 1.
float CountRunouts(CardsSet board) {
  int runouts = 1;
  for (int cards = board.Count(); cards < CommunityCardsCount(Phase::River); ++cards) runouts *= kCardCount - 4 - cards;
  return static_cast<float>(runouts);
}

std::vector<HandValue> EvaluateAll(CardsSet board, const StreetPockets& pockets) {
  const HandCards board_cards = HandCards::Of(board);
  std::vector<HandValue> values;
  values.reserve(pockets.Count());
  for (const Pocket pocket : pockets)
    values.push_back(HandEvaluator::Evaluate(HandCards::Combine(board_cards, pocket.HandCards())));
  return values;
}

// Both lists must ascend. The bounds then only move up, so `power` carries over from one pocket to
// the next and the merge is linear. Own values 3 and 5 against 1, 3, 3 and 7 give {1, 3} and {3,
// 3}.
std::vector<Power> FindPowers(std::span<const HandValue> own, std::span<const HandValue> opponent) {
  std::vector<Power> powers;
  powers.reserve(own.size());
  Power power;
  for (const HandValue value : own) {
    while (power.Win < opponent.size() && opponent[power.Win] < value) ++power.Win;
    while (power.Tie < opponent.size() && opponent[power.Tie] <= value) ++power.Tie;
    powers.push_back(power);
  }
  return powers;
}

/// Sums `count(outcome)` over the pockets that each listed pocket of the villain stands for.
template <class Count>
RunoutMatrix MakeMatrix(const StreetMetaLite& lite, const ShowdownCounts& counts, Owner hero, Count count) {
  const StreetPockets &own = lite.Pockets[hero], &villain = lite.Pockets[Opponent(hero)];
  RunoutMatrix matrix(own.Count(), villain.Count());
  // `ShowdownCounts` goes by positions among the members, so `member` tracks where the group of
  // `position` starts. This relies on members being listed group by group, the representative
  // first. That one hero pocket speaks for its group, but the villain's members are tested one by
  // one, as it may share a card with some of a group and not with others.
  for (int position = 0, member = 0; position < own.Count(); member += own.GroupSize(position++)) {
    for (int other = 0; const Pocket pocket : villain.Members()) {
      int16_t& sum = matrix.At(position, villain.IndexOf(pocket));
      if (pocket.Compatible(own[position])) sum = static_cast<int16_t>(sum + count(counts.Of(hero, member, other)));
      ++other;
    }
  }
  return matrix;
}

}  // namespace

IStaticData::IStaticData(const StreetMetaLite& lite)
    : board_(lite.CommunityCards), is_counted_(!lite.SuitSymmetry.IsEmpty()), runouts_(CountRunouts(board_)) {
  const CardGroups groups = GroupCards(lite.SuitSymmetry);
  cards_ =
      MakePair([&](Owner owner) { return DescribeCards(lite.Pockets[owner], lite.Pockets[Opponent(owner)], groups); });
}

void IStaticData::EvaluateWeights(const Leaves& leaves, Owner hero) const {
  EvaluateFolds(leaves, plans_[hero], runouts_);
}

void IStaticData::PrefetchFor(Owner hero) const {
  Prefetch(plans_[hero].Steps);
  Prefetch(plans_[hero].StepCounts);
  Prefetch(plans_[hero].Readings);
}

std::vector<float> IStaticData::FacingWeights(std::span<const float> reach, Owner hero) const {
  const CardRemoval cards = CardsFor(hero);
  // `reach` may be longer than the list, as a padded row is; what lies beyond is not read.
  Preconditions::AtLeast(reach.size(), cards.Villain.size(), "weights.Length");
  double total = 0;
  std::array<double, kCardCount> by_card{};
  for (size_t i = 0; const PocketCards pocket : cards.Villain) {
    const double weight = reach[i++];
    total += weight * pocket.Weight;
    by_card[pocket.FirstGroup] += weight * pocket.FirstCount;
    by_card[pocket.SecondGroup] += weight * pocket.SecondCount;
  }
  std::vector<float> weights;
  weights.reserve(cards.Hero.size());
  // Without symmetry, take a hero with AhKh and a villain with reach 0.5 on AhKh, 0.25 on AhQh and
  // 1 on QsQd. The total of 1.75, less 0.75 for the ace and 0.5 for the king, plus 0.5 for the
  // sibling, leaves the 1 of QsQd.
  for (const PocketCards pocket : cards.Hero) {
    const double sibling = pocket.Sibling >= 0 ? reach[pocket.Sibling] : 0;
    weights.push_back(
        static_cast<float>((total - by_card[pocket.FirstGroup] - by_card[pocket.SecondGroup] + sibling) * runouts_));
  }
  return weights;
}

StaticDataRiver::StaticDataRiver(const StreetMetaLite& lite) : IStaticData(lite) {
  const auto values = lite.Pockets.Select([&](const StreetPockets& pockets) { return EvaluateAll(board_, pockets); });
  powers_ = MakePair([&](Owner owner) { return FindPowers(values[owner], values[Opponent(owner)]); });
  plans_ = MakePair([&](Owner owner) { return SweepPlan::Create(CardsFor(owner), powers_[owner]); });
}

void StaticDataRiver::EvaluateConfrontation(const Leaves& leaves, Owner hero) const {
  EvaluateRiverShowdowns(leaves, plans_[hero]);
}

// `Tie` equals the length of the opponent's list when nothing in it wins. Card removal plays no
// part: a pocket that loses only to pockets sharing one of its cards is not counted.
int StaticDataRiver::UnbeatenCount(Owner owner) const {
  return static_cast<int>(std::ranges::count(powers_[owner], powers_[Opponent(owner)].size(), &Power::Tie));
}

std::string StaticDataRiver::ToString() const { return ToStringHelper("StaticDataRiver").Add(board_).ToString(); }

std::string StaticDataRiver::ToStringMultilined(std::string_view indent) const {
  std::string text;
  for (const Owner owner : kOwners) {
    text += fmt::format("{}PlayerStaticDataRiver{{groupCount: {}}}\n", indent, kCardCount);
    for (size_t i = 0; const PocketCards cards : CardsFor(owner).Hero) {
      text += fmt::format("{}  {}. {}, {}*{}|{}*{}, weight: {}, sibling: {}\n", indent, i,
                          ToStringSafe(powers_[owner][i]), cards.FirstGroup, cards.FirstCount, cards.SecondGroup,
                          cards.SecondCount, cards.Weight, cards.Sibling);
      ++i;
    }
  }
  return text;
}

StaticData::StaticData(const StreetMetaLite& lite, StaticDataMode mode) : IStaticData(lite), mode_(mode) {
  const ShowdownCounts counts(board_, {lite.Pockets.IP.Members(), lite.Pockets.OOP.Members()});
  for (const Owner hero : kOwners) {
    plans_[hero] = SweepPlan::Create(CardsFor(hero));
    if (mode == StaticDataMode::Full || mode == StaticDataMode::ConfrontationOnly) {
      confrontation_[hero] = MakeMatrix(lite, counts, hero, [](auto runouts) { return runouts.Won - runouts.Lost; });
    }
    if (mode == StaticDataMode::Full || mode == StaticDataMode::OutcomeOnly) {
      outcome_[hero] = {MakeMatrix(lite, counts, hero, [](auto runouts) { return runouts.Won; }),
                        MakeMatrix(lite, counts, hero, [](auto runouts) { return -runouts.Lost; })};
    }
  }
}

void StaticData::EvaluateConfrontation(const Leaves& leaves, Owner hero) const {
  // This has to come first, as the fold sweep overwrites the values and the products add to them.
  // It credits `TieEv` for each runout, and the products then add the difference that a win or a
  // loss makes.
  EvaluateWeights(leaves, hero);
  const auto is_symmetric = [](const LeafInstruction& leaf) { return leaf.Evs.DeltaWinEv == leaf.Evs.DeltaLoseEv; };
  // With equal deltas one product will do: 30 runouts won and 10 lost at 2 each give (30 - 10) * 2
  // = 40, the same as 30 * 2 - 10 * 2. A single leaf with unequal deltas sends the whole batch
  // through the two outcome matrices.
  if (confrontation_[hero] && std::ranges::all_of(leaves.Instructions, is_symmetric)) {
    return AddMatrixProducts(leaves, *confrontation_[hero], &ConfrontationEvs::DeltaWinEv);
  }
  const OutcomeMatrices& outcome = Preconditions::NotNull(outcome_[hero], "OutcomeMatrix");
  AddMatrixProducts(leaves, outcome.Win, &ConfrontationEvs::DeltaWinEv);
  AddMatrixProducts(leaves, outcome.Lose, &ConfrontationEvs::DeltaLoseEv);
}

std::string StaticData::ToString() const { return ToStringHelper("StaticData").Add(board_).Add(mode_).ToString(); }

}  // namespace quandrel
