/*
 * Checks the showdown and fold kernels in two ways. DealOut enumerates the remaining runouts with
 * the hand evaluator and gives reference values that the kernels must match within a tolerance.
 * LeafRows then feeds the same random leaves to a vector kernel and to its plain counterpart,
 * which must agree bit for bit on each vector target. The Showdown fixture runs both checks over
 * several flops, turns and rivers, and the tests after it cover single functions with small
 * inputs.
 */
#include <bit>
#include <cmath>
#include <memory>
#include <random>

#include "cards/hand_evaluator.h"
#include "static/showdown/plain_leaves.h"
#include "static/street/street_locator.h"
#include "static/street/street_values.h"
#include "support/sample_work.h"
#include "support/throws.h"
#include "support/vector_targets.h"

namespace quandrel {
namespace {

/// The villain's reach, summed over every ordered runout, by the result of the showdown.
struct Outcomes {
  double Won = 0, Tied = 0, Lost = 0;

  double All() const { return Won + Tied + Lost; }
  // The tie payoff applies to all the reach, and wins and losses are added as differences from it.
  // With Won 3, Tied 1, Lost 2 and payoffs of 1 for a tie, 4 for a win and 5 for a loss, the
  // result is 6 × 1 + 3 × 4 - 2 × 5 = 8.
  double Pay(ConfrontationEvs evs) const { return All() * evs.TieEv + Won * evs.DeltaWinEv - Lost * evs.DeltaLoseEv; }
};

Outcomes DealOut(CardsSet board, Pocket hero, const StreetPockets& villain, std::span<const float> reach) {
  Outcomes outcomes;
  for (const CardsSet full : board.ExtendTo(5)) {
    if (!full.Compatible(hero)) continue;
    const HandValue own = HandEvaluator::Evaluate(full | hero.Cards());
    for (const Pocket pocket : villain.Members()) {
      if (!full.Compatible(pocket) || !hero.Compatible(pocket)) continue;
      const HandValue other = HandEvaluator::Evaluate(full | pocket.Cards());
      double& sum = own > other ? outcomes.Won : own < other ? outcomes.Lost : outcomes.Tied;
      // From a flop, a full board stands for two ordered runouts, since either new card may be the
      // turn. From a turn or a river only one order is left.
      sum += reach[villain.IndexOf(pocket)] * (board.Count() == 3 ? 2 : 1);
    }
  }
  return outcomes;
}

void ExpectBruteForceValues(const StreetMetaLite& lite, const IStaticData& data, Owner hero, bool is_raked) {
  constexpr int kLeaves = 19;  // More than one batch of the widest vectors, and a part of one.
  const StreetPockets &own = lite.Pockets[hero], &villain = lite.Pockets[Opponent(hero)];
  std::mt19937 random(1);
  ContentSet reach(1, villain.Count());
  for (float& weight : reach[0]) weight = std::uniform_real_distribution<float>()(random);
  std::vector<LeafInstruction> leaves;
  for (int i = 0; i < kLeaves; ++i) {
    // The targets run backwards, so a kernel that writes to the leaf's own position instead of its
    // Target fails. Without rake the first two payoffs are equal, which the ConfrontationOnly mode
    // requires.
    leaves.push_back({0, kLeaves - 1 - i, {1.0f + i, is_raked ? 0.5f + i : 1.0f + i, i % 3 - 1.0f}});
  }
  std::vector<Outcomes> truth;
  for (const Pocket pocket : own) truth.push_back(DealOut(lite.CommunityCards, pocket, villain, reach[0]));

  ForEachVectorTarget([&] {
    // New rows for each vector target keep the results of one run from passing for those of the
    // next.
    ContentSet showdowns(kLeaves, own.Count()), folds(kLeaves, own.Count());
    data.EvaluateConfrontation({leaves, reach, showdowns}, hero);
    data.EvaluateWeights({leaves, reach, folds}, hero);
    for (const LeafInstruction& leaf : leaves) {
      for (int i = 0; i < own.Count(); ++i) {
        // The tolerance scales with the reach that the pocket faces. A pocket that blocks all of
        // it gets a tolerance of 0 and must come out as exactly 0.
        const double tolerance = 2e-6 * truth[i].All();
        ASSERT_NEAR(showdowns[leaf.Target][i], truth[i].Pay(leaf.Evs), tolerance * leaf.Evs.DeltaWinEv)
            << own[i].Text();
        ASSERT_NEAR(folds[leaf.Target][i], truth[i].All() * leaf.Evs.TieEv, tolerance) << own[i].Text();
      }
    }
  });
  const std::vector<float> facing = data.FacingWeights(reach[0], hero);
  for (int i = 0; i < own.Count(); ++i) ASSERT_FLOAT_EQ(facing[i], truth[i].All());
}

/// Leaves that each have their own reach, payoffs and values, so that a kernel that mixes up lanes or pockets shows.
/// All but the last have a partner.
struct LeafRows {
  static constexpr int kLeaves = 19;  // More than one batch of the widest vectors, and a part of one.
  static constexpr int kPartners = kLeaves - 1;

  // The fixed seed gives two objects of the same sizes the same input, which is what lets
  // ExpectPlainBits compare their results.
  LeafRows(int villain_size, int hero_size) : Reach(kLeaves, villain_size), Values(kLeaves + kPartners, hero_size) {
    std::mt19937 random(3);
    for (int leaf = 0; leaf < kLeaves; ++leaf) {
      for (float& weight : Reach[leaf]) weight = std::uniform_real_distribution<float>()(random);
      // 7 and 19 have no common factor, so the targets are a permutation of rows 0 to 18: leaf 1
      // writes row 7, leaf 2 row 14 and leaf 3 row 2.
      Instructions.push_back({leaf, (leaf * 7) % kLeaves, {0.5f + leaf, 1.5f - leaf, 0.25f * leaf - 2}});
      // Partners fill the rows after those, from the end: leaf 0 writes row 36 and leaf 17 row 19.
      // So no two instructions share a row.
      if (leaf < kPartners) Partners.push_back({leaf, kLeaves + kPartners - 1 - leaf, {.TieEv = 3.0f - leaf}});
    }
  }

  Leaves View() { return {Instructions, Reach, Values, {}, Partners}; }

  /// Every float of every row, padding included.
  std::vector<uint32_t> Bits() const {
    // Bits are stricter than float comparison: they tell 0 from -0 and let equal NaNs match.
    std::vector<uint32_t> bits;
    for (int row = 0; row < Values.Count(); ++row) {
      for (int i = 0; i < PaddedSize(Values.Size()); ++i) bits.push_back(std::bit_cast<uint32_t>(Values.Row(row)[i]));
    }
    return bits;
  }

  std::vector<LeafInstruction> Instructions, Partners;
  ContentSet Reach, Values;
};

/// Expects `kernel` and `plain` to write the same bits into fresh rows, on every instruction set.
template <class Kernel, class Plain>
void ExpectPlainBits(int villain_size, int hero_size, Kernel kernel, Plain plain) {
  LeafRows expected(villain_size, hero_size);
  plain(expected.View());
  ForEachVectorTarget([&] {
    LeafRows actual(villain_size, hero_size);
    kernel(actual.View());
    EXPECT_TRUE(actual.Bits() == expected.Bits());
  });
}

class Showdown : public testing::TestWithParam<const char*> {
 protected:
  /// Calls `check(lite)` for the flop, turns and rivers, with and without the suit symmetry.
  template <class Check>
  void ForEachStreet(Check check) {
    const auto work = SampleWork(SampleTask(GetParam(), "QQ,77,AKs,A5s,98s,KQo", "QQ,55,AK,98s,76s"));
    // On a flop without a suit symmetry, such as 9s7d4c, both passes run without one.
    for (const auto symmetry : {work->SuitSymmetry(), std::optional<SuitIsomorphism>()}) {
      // None of the flops in the instantiation below may hold Ks, Kc, Kd or 2s, or these runouts
      // would repeat a board card.
      for (const char* cards : {"", "Ks", "Kc", "Ks2s", "KcKd"}) {
        const auto lite = StreetMetaLite::Create(work->Flop(), CardsSet::Parse(cards), work->Range(), symmetry);
        SCOPED_TRACE(lite.ToString() + ToStringSafe(symmetry));
        check(lite);
      }
    }
  }
};

TEST_P(Showdown, LeavesAgreeWithDealingEveryRunout) {
  ForEachStreet([](const StreetMetaLite& lite) {
    for (const Owner hero : kOwners) {
      if (lite.CommunityCards.Phase() == Phase::River) {
        ExpectBruteForceValues(lite, StaticDataRiver(lite), hero, true);
      } else {
        const bool is_raked = hero == Owner::IP;
        // OutcomeOnly is paired with unequal payoffs and ConfrontationOnly with equal ones, so
        // each player's turn covers one mode.
        const auto mode = is_raked ? StaticDataMode::OutcomeOnly : StaticDataMode::ConfrontationOnly;
        ExpectBruteForceValues(lite, StaticData(lite, mode), hero, is_raked);
      }
    }
  });
}

TEST_P(Showdown, SweepsGiveTheBitsOfThePlainLeaves) {
  ForEachStreet([](const StreetMetaLite& lite) {
    const bool is_river = lite.CommunityCards.Phase() == Phase::River;
    // The first branch is converted by hand because the two unique_ptr types have no common type
    // for the conditional operator.
    const std::unique_ptr<IStaticData> data =
        is_river ? std::unique_ptr<IStaticData>(std::make_unique<StaticDataRiver>(lite))
                 : std::make_unique<StaticData>(lite, StaticDataMode::ConfrontationOnly);
    // These are the ordered runouts left once the board and both pockets are out: 45 × 44 = 1980
    // from the flop, 52 - 4 - 4 = 44 from the turn, and 1 on the river.
    const float runouts = std::array{1980.0f, 44.0f, 1.0f}[lite.CommunityCards.Count() - 3];
    for (const Owner hero : kOwners) {
      const int villain_size = lite.RangeSize(Opponent(hero)), hero_size = lite.RangeSize(hero);
      const SweepPlan& plan = data->Plan(hero);
      ExpectPlainBits(
          villain_size, hero_size, [&](const Leaves& leaves) { data->EvaluateWeights(leaves, hero); },
          [&](const Leaves& leaves) { EvaluateFoldsPlainly(leaves, plan, runouts); });
      if (!is_river) continue;
      ExpectPlainBits(
          villain_size, hero_size, [&](const Leaves& leaves) { data->EvaluateConfrontation(leaves, hero); },
          [&](const Leaves& leaves) { EvaluateRiverShowdownsPlainly(leaves, plan); });
    }
  });
}

// The flop text becomes the suffix of the test's name, so it must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Flops, Showdown, testing::Values("9s7d4c", "As9s4h", "Qs9s5s", "8h8d3c", "7s7h7d"),
                         [](const auto& flop) { return flop.param; });

TEST(ShowdownData, MatrixProductsGiveTheBitsOfThePlainLeaves) {
  // Neither size is a multiple of 4, 8 or 16, so the last vector of a row is only partly filled.
  constexpr int kHero = 37, kVillain = 29;
  RunoutMatrix matrix(kHero, kVillain);
  std::mt19937 random(5);
  for (int hero = 0; hero < kHero; ++hero) {
    for (int villain = 0; villain < kVillain; ++villain)
      matrix.At(hero, villain) = static_cast<int16_t>(std::uniform_int_distribution(-990, 990)(random));
  }
  for (const auto payoff : {&ConfrontationEvs::DeltaWinEv, &ConfrontationEvs::DeltaLoseEv}) {
    ExpectPlainBits(
        kVillain, kHero, [&](const Leaves& leaves) { AddMatrixProducts(leaves, matrix, payoff); },
        [&](const Leaves& leaves) { AddMatrixProductsPlainly(leaves, matrix, payoff); });
  }
}

TEST(ShowdownData, UnequalPayoffsNeedTheOutcomeMatrices) {
  const auto work = SampleWork();
  const auto lite = StreetMetaLite::Create(work->Flop(), CardsSet::Parse("3d"), work->Range(), {});
  ContentSet reach(1, lite.RangeSize(Owner::OOP)), values(1, lite.RangeSize(Owner::IP));
  // The first two payoffs differ, and data made with ConfrontationOnly has no outcome matrix to
  // price wins and losses apart.
  const LeafInstruction leaf{.Evs = {2, 1, 0}};
  const StaticData data(lite, StaticDataMode::ConfrontationOnly);
  EXPECT_THAT(
      [&] {
        data.EvaluateConfrontation({{&leaf, 1}, reach, values}, Owner::IP);
      },
      FailsWith("value is null: OutcomeMatrix"));
}

TEST(ShowdownData, CountsThePocketsThatNothingBeats) {
  const auto work = SampleWork(SampleTask("2c7d9h", "AA,KK,QQ", "KK,33"));
  const StaticDataRiver data(StreetMetaLite::Create(work->Flop(), CardsSet::Parse("4sJs"), work->Range(), {}));
  // Six AA and six KK count, because KK at worst ties the other KK. QQ loses to KK. On the other
  // side AA beats both KK and 33, which leaves 0.
  EXPECT_EQ(data.UnbeatenCount(Owner::IP), 12);
  EXPECT_EQ(data.UnbeatenCount(Owner::OOP), 0);
}

TEST(StreetValues, PocketThatBlocksAllTheReachHasNoWeightAndNoEquity) {
  const auto work = SampleWork(SampleTask("2c7d9h", "AsKs,QcQd", "AsAh,AsAd,KsKh,3c3d"));
  const auto streets = StreetLocator::Run(StreetLocatorLite(work), nullptr, {});
  const Street& flop = streets->Root();
  const int blocker = flop.Pockets(Owner::IP).IndexOf(PokerPockets::ParsePocket("AsKs"));
  // AsKs shares a card with both AA pockets and with KsKh, so only 3c3d could face it, and its
  // reach is 0.
  const Cumulative reach = {0, 0.1f, 0.7f, 0.3f};  // The threes are the weakest, so they come first.

  const PocketWeights weights = ComputeValues(flop, reach, Owner::IP);
  const Equities equities = ComputeEquities(flop, reach, Owner::IP);
  EXPECT_EQ(weights[blocker], 0);
  EXPECT_TRUE(std::isnan(equities[blocker]));

  const Outcomes queens = DealOut(work->Flop(), PokerPockets::ParsePocket("QcQd"), flop.Pockets(Owner::OOP), reach);
  // The range has two pockets, so 1 - blocker is the queens. They block no villain pocket and face
  // all the reach, 0.1 + 0.7 + 0.3, on each of the 1980 runouts.
  EXPECT_FLOAT_EQ(weights[1 - blocker], 1.1f * 1980);
  // The average has to leave out the pocket of weight 0, since 0 × NaN would turn the whole sum
  // into NaN.
  EXPECT_NEAR(WeightedAverage(flop.Pockets(Owner::IP), weights, equities),
              (queens.Won + queens.Tied / 2) / queens.All(), 1e-6);
}

}  // namespace
}  // namespace quandrel
