/*
 * Pins the names and order of the phases, the number of community cards that belongs to each, and
 * the index of the streets after the flop is dealt.
 */
#include "utilities/phase.h"

#include <gmock/gmock.h>

#include "support/throws.h"

namespace quandrel {
namespace {

TEST(Phase, TravelsByItsExactName) {
  using Names = EnumNameMap<Phase>;
  EXPECT_EQ(Names::TryParse("River"), Phase::River);
  // Parsing forgives neither case nor spaces, and it takes no number in place of a name.
  const std::optional<std::string_view> unknown[] = {"river", " River", "3", std::nullopt};
  for (const auto name : unknown) EXPECT_EQ(Names::TryParse(name), std::nullopt) << name.value_or("none");
  EXPECT_EQ(Names::NameOf(static_cast<Phase>(7)), std::nullopt);
  EXPECT_THAT(Names::Values,
              testing::ElementsAre(Phase::Preflop, Phase::Flop, Phase::Turn, Phase::River, Phase::Finished));
}

TEST(Phase, CountsTheBoardsCardsAndPlacesThePostflopStreets) {
  EXPECT_EQ(CommunityCardsCount(Phase::Finished), CommunityCardsCount(Phase::River));
  EXPECT_EQ(CommunityCardsCount(Phase::Flop), 3);
  EXPECT_THAT([] { CommunityCardsCount(static_cast<Phase>(5)); }, FailsWith<ArgumentException>("phase: 5"));
  // A negative number must be refused as well, not used as an index.
  EXPECT_THAT([] { CommunityCardsCount(static_cast<Phase>(-1)); }, FailsWith<ArgumentException>("phase: -1"));
  // The flop counts as 0 and the turn as 1. Preflop and Finished have no place in this order and
  // throw.
  EXPECT_EQ(PostflopIndex(Phase::River), 2);
  for (const Phase phase : {Phase::Preflop, Phase::Finished})
    EXPECT_THROW(PostflopIndex(phase), UnmatchedValueException);
}

}  // namespace
}  // namespace quandrel
