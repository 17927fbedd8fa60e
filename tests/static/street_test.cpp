/*
 * Checks how runouts and pockets are grouped under suit symmetry, and how the streets built from
 * them are found, shared and released. The locator tests map each runout to a representative and
 * reuse the boards of an earlier run. The rest pin down the order of pockets, the printed form of
 * pocket values and the row layout of ContentSet.
 */
#include <gtest/gtest.h>

#include "static/street/convolution.h"
#include "static/street/street_locator.h"
#include "support/sample_work.h"
#include "support/throws.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

std::shared_ptr<const SolverWork> WorkOn(const std::string& flop, const std::string& fixed = "#") {
  SolverTask task = SampleTask(flop, "AA,AKs,76s", "KK,AQo");
  task.Roots = Roots{.Runouts = fixed};
  return SampleWork(task)->ApplySuitSymmetry(true);
}

TEST(RunoutsLocator, MapsEveryRunoutOntoItsRepresentativeAndKeepsTheFlop) {
  // The counts are the turn cards that differ once interchangeable suits are merged. On As9s4h
  // that is 11 spades, 12 hearts and 13 for clubs and diamonds together, 36 in all. On 7s7h7d it
  // is 13 clubs and 12 for the other three suits.
  const std::pair<const char*, size_t> cases[] = {
      {"9s7d4c", 49}, {"As9s4h", 36}, {"Qs9s5s", 23}, {"8h8d3c", 37}, {"7s7h7d", 25}};
  for (const auto& [text, turn_classes] : cases) {
    SCOPED_TRACE(text);
    const CardsSet flop = CardsSet::Parse(text);
    const RunoutsLocator locator(flop, {}, SuitIsomorphism::Of(flop));
    EXPECT_EQ(locator.Classes().front().Children.size(), turn_classes);
    for (const Runouts runouts : RunoutsFilter().ToRunouts(Phase::River, flop)) {
      const auto [representative, mapper] = locator.Locate(runouts);
      ASSERT_EQ(runouts.Map(mapper), representative);
      ASSERT_EQ(mapper.Map(flop), flop);
      ASSERT_LE(representative, runouts);
      // A river's representative has to lie under its turn's representative, or a walk from street
      // to street would change class halfway.
      ASSERT_EQ(representative.Parent(), locator.Locate(runouts.Parent()).Runouts);
    }
  }
}

TEST(RunoutsLocator, DealsOnlyTheFixedCards) {
  const CardsSet flop = CardsSet::Parse("Qs9s5s");
  const RunoutsLocator locator(flop, Runouts::Parse("Kd"), SuitIsomorphism::Of(flop));
  // The flop, the one fixed turn, and its rivers. Kd sets diamonds apart, so only clubs and hearts
  // still merge: 10 spades + 12 diamonds + 13 = 35.
  EXPECT_EQ(locator.Classes().size(), 1 + 1 + 35);
  EXPECT_EQ(locator.Locate(Runouts::Parse("Kd2h")).Runouts, Runouts::Parse("Kd2c"));
  // Kh is not the fixed turn, so its runouts stand for themselves.
  EXPECT_EQ(locator.Locate(Runouts::Parse("Kh2h")).Runouts, Runouts::Parse("Kh2h"));
}

TEST(StreetPockets, AreSortedByValueAndGroupedUnderTheirFirstMember) {
  const auto work = SampleWork(SampleTask("Qs9s5s", "KK,AKs", "AA"));
  const auto lite = StreetMetaLite::Create(work->Flop(), {}, work->Range(), SuitIsomorphism::Of(work->Flop()));
  const StreetPockets& pockets = lite.Pockets.IP;
  EXPECT_EQ(ToStringEnumerable(pockets), "{AcKc,KcKd,KcKs,AsKs}");
  // AcKc stands for AdKd and AhKh too. IndexOf finds the group of any member, while GetStrict
  // accepts only the first member and gives -1 for the others.
  EXPECT_EQ(pockets.GroupSize(0), 3);
  EXPECT_EQ(pockets.IndexOf(PokerPockets::ParsePocket("KhKs")), 2);
  EXPECT_EQ(pockets.GetStrict(PokerPockets::ParsePocket("KhKs")), -1);

  const auto blocked = SampleWork(SampleTask("Qs9s5s", "AKs", "AcAd"));
  // AcKc and AdKd are gone because each shares an ace with AcAd, the only opposing pocket.
  EXPECT_EQ(ToStringEnumerable(StreetMetaLite::Create(work->Flop(), {}, blocked->Range(), {}).Pockets.IP),
            "{AhKh,AsKs}");
  // The convolution is given one player's pockets alone, so all four remain. Three suits merge
  // into the first group and spades keep their own.
  EXPECT_EQ(ToStringMultilined(Convolution::Create(work->Flop(), blocked->Range().IP.Pockets(), SuitIsomorphism::Full)),
            "Convolution{4->2, 5s9sQs, dhc|s}\n  AcKc[0],AdKd[1],AhKh[2]\n  AsKs[3]\n");
}

TEST(StreetLocator, SharesBoardsAndLendsThemToASolveWithFixedCards) {
  const auto whole = StreetLocator::Run(StreetLocatorLite(WorkOn("9s7d4c")), nullptr, {});
  // Streets are counted by ordered runout, while the two orders of the same cards share one Meta.
  EXPECT_EQ(whole->StreetsOf(Phase::River).size(), 49 * 48);
  EXPECT_EQ(whole->Find(Runouts::Parse("Kd2c"))->Meta, whole->Find(Runouts::Parse("2cKd"))->Meta);
  EXPECT_EQ(whole->Find(Runouts::Parse("Kd"), Phase::River), nullptr);
  EXPECT_EQ(StreetLocator::Run(StreetLocatorLite(WorkOn("9s7d4c")), whole, {}), whole);

  // A solve with a fixed turn borrows the boards of the whole solve. One on another flop, as
  // below, gets streets of its own flop even when handed the same source.
  const auto fixed = StreetLocator::Run(StreetLocatorLite(WorkOn("9s7d4c", "Kd")), whole, {});
  EXPECT_EQ(fixed->Root().StaticData(), nullptr);
  EXPECT_EQ(fixed->Find(Runouts::Parse("Kd"))->Meta, whole->Find(Runouts::Parse("Kd"))->Meta);

  const auto other = StreetLocator::Run(StreetLocatorLite(WorkOn("9s7d3c", "Kd")), whole, {});
  EXPECT_EQ(other->Root().Children.at(0)->CommunityCards(), CardsSet::Parse("9s7d3cKd"));
}

TEST(StreetLocatorLite, SharesWhatItMakesAndKeepsNothingOfItOnceItIsLetGo) {
  const StreetLocatorLite lite(WorkOn("9s7d4c"));
  auto streets = StreetLocator::Run(lite, nullptr, {});
  const std::weak_ptr<const RunoutsLocator> classes = lite.RunoutsLocator();
  EXPECT_EQ(classes.lock().get(), &streets->RunoutsLocator());
  EXPECT_GT(lite.HeldBoards(), 49);
  const auto turn = lite.GetMetaLite(Runouts::Parse("Kd"));
  EXPECT_EQ(turn, streets->Find(Runouts::Parse("Kd"))->Meta->Lite);
  EXPECT_EQ(lite.GetMetaLite(Runouts::Parse("9s")), nullptr);

  // Once the streets are gone, only `turn` still keeps a board alive, hence the count of 1, and
  // asking for that board again returns the same object.
  streets.reset();
  EXPECT_TRUE(classes.expired());
  EXPECT_EQ(lite.HeldBoards(), 1);
  EXPECT_EQ(lite.GetMetaLite(Runouts::Parse("Kd")), turn);
}

TEST(StreetLocator, FailsWhenCancelled) {
  const ControlTokenSource source;
  source.Cancel();
  EXPECT_THROW(StreetLocator::Run(StreetLocatorLite(WorkOn("9s7d4c")), nullptr, source.Token()),
               OperationCanceledException);
}

TEST(PocketValues, PrintInTheFormOfTheirKind) {
  const std::vector<Pocket> labels = {PokerPockets::ParsePocket("AhAs"), PokerPockets::ParsePocket("KhKs")};
  // A tiny value that isn't zero prints as ~0, so it can be told from a real 0.
  EXPECT_EQ((Counterfactual{0.5f, -1e-10f}.Print(labels)), "Content{[2]{AhAs:0.5,KhKs:~0}}");
  EXPECT_EQ(Cumulative(2).Print(labels), "Cumulative{[2]<<empty>>}");
  EXPECT_EQ((Evs{1.25f, -0.5f}.Print(std::nullopt)), "[2]{0:1.250$,1:-0.500$}");
  EXPECT_EQ((LocalRanges{{{1, 0.125f}, {0, 0.875f}}}.Print(labels)),
            "[2]{AhAs:100%,KhKs:12.5%};[2]{AhAs:0%,KhKs:87.5%}");
  EXPECT_EQ(FormatPercents(LocalRange{0.5f, 0.25f}, 1), "{50%,<25%>}");
  EXPECT_EQ(Counterfactual(169).ToString(), "Counterfactual{Content{float[169]}}");
}

TEST(ContentSet, ReshapesWithinTheSizeItWasMadeWith) {
  ContentSet rows(3, 20);
  rows.Reshape(5);
  // Reshaping packs the rows anew at the padded width of the new size. The row size given at
  // construction is the limit, and a refused reshape leaves the current size alone.
  EXPECT_EQ(rows.Row(1), rows.Row(0) + PaddedSize(5));
  rows.Reshape(20);
  EXPECT_EQ(rows.Row(2), rows.Row(0) + 2 * PaddedSize(20));
  EXPECT_THAT([&] { rows.Reshape(21); }, FailsWith<PreconditionException>("21 > 20: value"));
  EXPECT_EQ(rows.Size(), 20);
}

}  // namespace
}  // namespace quandrel
