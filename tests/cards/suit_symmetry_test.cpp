/*
 * Checks the renaming of suits and the choice of one representative among hands that differ by
 * suit alone. SuitMapper is a permutation written as swaps, SuitIsomorphism says which suits may
 * be swapped, and SuitCanonicalizer turns that into a mapper once the suits of some cards are
 * fixed. The final test ties them together by building orbits from plain swaps and requiring one
 * form per orbit. Images are spelled in the order clubs, diamonds, hearts, spades.
 */
#include <algorithm>
#include <set>

#include "cards/range_notation.h"
#include "cards/runouts.h"
#include "cards/suit_canonicalizer.h"
#include "support/throws.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

using enum Suit;

// The letter at each place is where that suit goes: "dhcs" sends clubs to diamonds, diamonds to
// hearts and hearts to clubs.
std::string ImagesOf(SuitMapper mapper) {
  std::string images;
  for (const Suit suit : Deck::Suits) images += ToChar(mapper.Map(suit));
  return images;
}

/// Checks that two things have one canonical form exactly when the symmetry's swaps lead from one to the other.
template <class T, class Map, class Canonicalize>
void ExpectOneFormPerOrbit(std::span<const T> things, SuitIsomorphism symmetry, Map map, Canonicalize canonicalize) {
  // A form that lies in its own orbit and is shared by all members suffices: orbits do not
  // overlap, so two of them cannot share a form.
  for (const T thing : things) {
    std::set<T> orbit = {thing};
    // Any permutation of four suits is a product of at most three swaps, so three rounds complete
    // the orbit, provided the symmetry holds every swap within a group.
    for (int step = 0; step < 3; ++step) {
      // The copy fixes the members for this round, so one round applies one swap only.
      for (const T member : std::set(orbit)) {
        for (const auto [a, b] : symmetry.Pairs()) orbit.insert(map(SuitMapper::Swap(a, b), member));
      }
    }
    const T form = canonicalize(thing);
    ASSERT_TRUE(orbit.contains(form)) << thing.ToString() << " under " << symmetry.ToString();
    for (const T member : orbit) ASSERT_EQ(canonicalize(member), form) << member.ToString();
  }
}

TEST(SuitMapper, SpellsEveryPermutationOnce) {
  auto suits = Deck::Suits;
  // Starting from ascending suits, this visits all 24 permutations; found turns false when the
  // order wraps around.
  do {
    const SuitMapper mapper = SuitMapper::FromPermutation(suits);
    EXPECT_EQ(std::ranges::count(SuitMapper::All, mapper), 1);
    for (const Suit suit : Deck::Suits) {
      EXPECT_EQ(mapper.Map(suit), suits[ToIndex(suit)]);
      EXPECT_EQ(mapper.Inverse().Map(mapper.Map(suit)), suit);
    }
  } while (std::ranges::next_permutation(suits).found);

  std::string first;
  for (const SuitMapper mapper : std::span(SuitMapper::All).first(8)) first += mapper.Text() + " ";
  EXPECT_EQ(first, " hs dh ds cd ch cs ds|hs ");
  // The bits stand for swaps, applied from the lowest up. Here cd and then dh send clubs through
  // diamonds to hearts, diamonds to clubs and hearts to diamonds.
  EXPECT_EQ(ImagesOf(SuitMapper(0b1001)), "hcds");
  EXPECT_THAT([] { SuitMapper::FromPermutation(std::array{Clubs}); }, FailsWith("suits.Length"));
  EXPECT_THROW(SuitMapper::FromPermutation(std::array{Clubs, Hearts, Hearts, Spades}), UnmatchedValueException);
}

TEST(SuitMapper, FindsTheFewestSwapsBetweenCards) {
  // The number is the sum of the swap bits: cd is 1 and hs is 32, so both give 33. Null means that
  // no renaming works, because ranks differ, counts differ, or one suit would need two images.
  const std::tuple<const char*, const char*, const char*> cases[] = {{"AhKd", "AhKd", "SuitMapper{0}"},
                                                                     {"AhKh", "AsKs", "SuitMapper{32, hs}"},
                                                                     {"AcKh", "AdKs", "SuitMapper{33, cd|hs}"},
                                                                     {"Ah", "Kh", "null"},
                                                                     {"AhKh", "AhKs", "null"},
                                                                     {"Ah", "AhAs", "null"}};
  for (const auto& [from, to, mapper] : cases) {
    EXPECT_EQ(ToStringSafe(SuitMapper::Find(CardsSet::Parse(from), CardsSet::Parse(to))), mapper) << from << " " << to;
  }
  EXPECT_EQ(SuitMapper::FromSameRank({Rank::Ace, Spades}, {Rank::Ace, Clubs})->Text(), "cs");
  EXPECT_FALSE(SuitMapper::FromSameRank({Rank::Ace, Spades}, {Rank::King, Spades}));
  EXPECT_EQ(SuitMapper(3).ToString(), "SuitMapper{3, cd|ch, IsConsistent()=False}");
}

TEST(SuitIsomorphism, GroupsTheSuitsThatCardsOrPocketsCannotTellApart) {
  // Suits stay together when swapping them leaves the cards unchanged. AcAd therefore keeps clubs
  // with diamonds, and the two absent suits form a group of their own.
  const std::pair<const char*, const char*> boards[] = {{"AcKdQh", "c|d|h|s"}, {"AhKhQs", "cd|h|s"},
                                                        {"AcKcQc", "hsd|c"},   {"AcAdKh", "cd|h|s"},
                                                        {"AcAd", "hs|cd"},     {"", "hsdc"}};
  for (const auto& [cards, groups] : boards) EXPECT_EQ(SuitIsomorphism::Of(CardsSet::Parse(cards)).ToString(), groups);

  // Neither pocket is kept by the swap of clubs and diamonds, but the two together are.
  EXPECT_EQ(SuitIsomorphism::OfAll(PokerPockets::ParseRangeList("AcKc,AdKd")).ToString(), "hs|cd");
  // These bits join clubs with diamonds and clubs with hearts but leave out diamonds with hearts,
  // so the text appends the pairs actually present.
  EXPECT_EQ(SuitIsomorphism(0b11).ToString(), "chd|s{ch,cd}");
}

TEST(SuitCanonicalizer, GivesFixedSuitsTheLowestOfTheirGroup) {
  // Clubs, diamonds and hearts form one group. Hearts is fixed first and takes clubs, and the
  // other two fill the remaining places in order.
  EXPECT_EQ(ImagesOf(SuitCanonicalizer(SuitIsomorphism(0b1011)).FixSuits({Hearts}).Resolve()), "dhcs");
  // Without a given symmetry all suits are free. The kings go before the deuce: hearts takes
  // clubs, spades takes diamonds, then diamonds takes hearts and clubs is left with spades.
  EXPECT_EQ(ImagesOf(SuitCanonicalizer().FixCards(CardsSet::Parse("2dKhKs")).Resolve()), "shcd");
}

TEST(SuitCanonicalizer, MergesExactlyTheSymmetricPocketsAndRunouts) {
  // Leaving just aces and kings alive keeps the list at 8 * 7 = 56 runouts.
  const CardsSet dead = CardsSet::Full - CardsSet::Parse("AcAdAhAsKcKdKhKs");
  const std::vector<Runouts> runouts = RunoutsFilter().ToRunouts(Phase::River, dead);
  int valid_count = 0;
  for (uint8_t value = 0; value < 64; ++value) {
    const SuitIsomorphism symmetry(value);
    // Six swap bits give 64 values, but a value is a real grouping only if its swaps are closed:
    // cd and ch without dh is skipped. The orbit check relies on this.
    if (!symmetry.IsValid()) continue;
    ++valid_count;
    ExpectOneFormPerOrbit<Pocket>(
        std::span(Deck::Pockets).first(22), symmetry, [](SuitMapper swap, Pocket pocket) { return swap.Map(pocket); },
        [&](Pocket pocket) { return SuitCanonicalizer(symmetry).FixCards(pocket.Cards()).Resolve().Map(pocket); });
    ExpectOneFormPerOrbit<Runouts>(
        runouts, symmetry, [](SuitMapper swap, Runouts runout) { return runout.Map(swap); },
        [&](Runouts runout) { return runout.Canonicalize(symmetry); });
  }
  EXPECT_EQ(valid_count, 15) << "the partitions of four suits";
}

}  // namespace
}  // namespace quandrel
