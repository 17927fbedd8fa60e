/*
 * Checks the key of a solver task through its whole life: read from JSON, compared and hashed,
 * validated, merged, stripped of locks, printed and written back. Keys are assembled from JSON
 * fragments, read into a CompoundTaskKeyDto and turned into the model by FromDto. Members outside
 * the task, such as sizing or meta, sit in a SolverTaskContainer that is absent when its context
 * is empty. Locks are tested from both ends, on reading and when a strategy is mapped to other
 * action codes.
 */
#include "domain/task/compound_task_key.h"

#include "domain/settings/settings.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/task/solver_task_container.h"
#include "support/json_records.h"
#include "support/throws.h"

namespace quandrel {
namespace {

/// Left open, so that a test can add members to the task.
constexpr const char* kTask =
    R"("task":{"stacks":100,"flop":"AcKs9d","preflopBet":1,"deadPot":0.5,"ipRange":"QQ+","oopRange":"JJ+")";
// One pocket is filled in and the other is an empty object, so tests using this text cover both
// forms.
constexpr const char* kLocks =
    R"("locks":[{"nodeId":"#","runouts":"?|Kd","pockets":{"AsAh":{"strategy":[0.25,0.75],"type":"t"},"2c2d":{}}}])";
constexpr const char* kSource = R"("sourceId":"0f8fad5b-d9cb-469f-a165-70867728950e")";

CompoundTaskKeyDto Dto(const std::string& members) { return ReadJson<CompoundTaskKeyDto>("{" + members + "}"); }

// The two fragments join differently. Extra task members go inside the open task object and must
// begin with a comma, while the outer members must not, as "}," already supplies one. With no
// outer members the text ends in ",}", which the lenient reader accepts.
CompoundTaskKey Key(const std::string& members = "", const std::string& task_members = "") {
  return CompoundTaskKey::FromDto(Dto(kTask + task_members + "}," + members));
}

TEST(CompoundTaskKey, WritesBackItsSourceUntilAMemberChanges) {
  // The closing brace is left off so that the same text can be stored with or without a sourceId.
  const std::string text = std::string("{") + kTask + "}," + kLocks +
                           R"(,"meta":{"ipPosition":0,"oopPosition":1},"gameHistory":{"heroId":"h"},)"
                           R"("mttSettings":{"chips":"NaN"},"sizing":3,"hasSmallBlind":false,)"
                           R"("targetExploitability":"1%","treeEnhancer":true,"pure":false)";
  // Keys are stored as text: one written before edits named their source must come back byte for byte.
  for (const std::string& stored : {text + "}", text + "," + kSource + "}"}) {
    const CompoundTaskKey read = CompoundTaskKey::FromDto(ReadJson<CompoundTaskKeyDto>(stored));
    EXPECT_EQ(read.ToDto().ToString(), stored);
    // The text gives stacks as the single number 100, yet the clone's DTO carries StacksArray. The
    // spelling may change on this way, but the key read back from it must equal the first one.
    const CompoundTaskKeyDto rebuilt = read.DeepClone().ToDto();
    EXPECT_TRUE(rebuilt.Task->StacksArray);
    EXPECT_EQ(CompoundTaskKey::FromDto(rebuilt), read) << stored;
  }

  CompoundTaskKey key = CompoundTaskKey::FromDto(ReadJson<CompoundTaskKeyDto>(text + "}"));

  // After an edit the stored text no longer describes the key, so returning it unchanged would
  // lose the new flop.
  key.Task->Flop = "2c3c4c";
  EXPECT_EQ(key.ToDto().Task->Flop, "2c3c4c");
  // The context is a member too, whether it is changed in place or replaced.
  for (const std::optional<int> sizing : {std::optional(4), std::optional<int>()}) {
    CompoundTaskKey placed = CompoundTaskKey::FromDto(ReadJson<CompoundTaskKeyDto>(text + "}"));
    // This is a copy, so the new sizing reaches the key only once a container built from it is put
    // in place. The second round clears the sizing, which must not bring the stored 3 back.
    SolverTaskContext context = placed.Context();
    context.Sizing = sizing;
    placed.Container = SolverTaskContainer::NullIfEmpty(context);
    EXPECT_EQ(placed.ToDto().Sizing, sizing);
  }
}

TEST(CompoundTaskKey, EveryMemberCountsForEqualityAndTheSpellingDoesNot) {
  // Several of these values are false, 0 or an empty object. They still differ from a missing
  // member, because presence itself counts.
  for (const char* member :
       {kLocks, R"("targetExploitability":"1%")", R"("treeEnhancer":false)", R"("pure":true)", R"("meta":{"bets":[1]})",
        R"("gameHistory":{})", R"("tournament":{})", R"("blindStructure":{})", R"("mttSettings":{})",
        R"("batchMeta":{})", R"("hasSmallBlind":false)", R"("sizing":0)", kSource}) {
    EXPECT_NE(Key(member), Key()) << member;
    // Spelling out an allinThreshold of 1 gives the same key as leaving it out, so equality looks
    // at the values read and not at the text.
    EXPECT_EQ(Key(member), Key(member, R"(,"allinThreshold":1)")) << member;
    EXPECT_EQ(hash_value(Key(member)), hash_value(Key(member).DeepClone())) << member;
  }
  EXPECT_NE(Key(R"("sizing":1)"), Key(R"("sizing":2)"));
  // The hash has to cover members inside the task as well, here its version.
  EXPECT_NE(hash_value(Key()), hash_value(Key("", R"(,"version":2)")));
}

TEST(CompoundTaskKey, RefusesNullLocksAndPockets) {
  EXPECT_THAT([] { Key(R"("locks":[null])"); }, FailsWith("value is null: locks"));
  EXPECT_THAT([] { Key(R"("locks":[{"pockets":{"AsAh":null}}])"); }, FailsWith("value is null: pockets"));
}

TEST(CompoundTaskKey, TakesOnlyLocksWhoseSumsSinglePrecisionHolds) {
  const auto lock = [](const std::string& strategy) {
    return Key(R"("locks":[{"pockets":{"AsAh":{"strategy":)" + strategy + "}}}]");
  };
  // Zeros mean something: all actions alike, or those that a short list leaves out.
  for (const char* kept : {"[0,0]", "[0]", "[-0,0]", "[1,-1]", "[0.25,0.75]", "[1,1e-300]", "[1e-30,3e-30]", "[2]"}) {
    // The sum decides, not the single entries: [1,-1] passes because it adds up to 0, and
    // [1,1e-300] because the tiny entry does not disturb a sum of 1.
    EXPECT_NO_THROW(lock(kept)) << kept;
  }
  // A tiny sum is refused even though it is positive. As a float, 1E-300 would turn into 0, and a
  // sum of 0 has a meaning of its own. 2E-45 would survive only as a subnormal float, far below
  // the smallest normal one of about 1.18E-38, and is refused too.
  for (const auto& [refused, sum] : {std::pair("[5e-324,0]", "5E-324"),
                                     {"[1e-45,1e-45]", "2E-45"},
                                     {"[1e-300,0]", "1E-300"},
                                     {"[-1,0]", "-1"},
                                     {"[\"NaN\",1]", "NaN"}}) {
    EXPECT_THAT([&] { lock(refused); }, FailsWith(std::string("the strategy sums to ") + sum +
                                                  ", which is neither 0 nor a positive number that single "
                                                  "precision holds: pockets[AsAh].strategy"))
        << refused;
  }
}

TEST(LockEntry, TakesOnlyRunoutsThatNameCardsOffTheBoard) {
  const CardsSet board = CardsSet::Parse("9s7s4c");
  const auto validate = [&](std::optional<std::string> runouts) {
    // The null entry after the lock shows that validation passes over empty places in the list.
    const NullableList<LockEntryDto> locks{{LockEntryDto{"F:c:c:T", std::move(runouts)}, std::nullopt}};
    LockEntry::ValidateRunouts(locks, board);
  };
  // Two cards may be joined by a bar, a comma or nothing. A question mark may stand in place of a
  // card, and the part after the bar may be empty.
  for (const char* kept : {"Kh", "", "#", "?", "??", "?|", "?|2c", "Kh|", "Kh|2c", "Kh2c", "Kh,2c", "Kh|?"}) {
    EXPECT_NO_THROW(validate(kept)) << kept;
  }
  EXPECT_NO_THROW(validate(std::nullopt));
  EXPECT_NO_THROW(LockEntry::ValidateRunouts(std::nullopt, board));

  const auto refuses = [&](const std::string& text, const std::string& reason) {
    // The refused text is quoted at the start of the message, so a user can tell which runout is
    // meant.
    EXPECT_THAT([&] { validate(text); }, FailsWith<PreconditionException>('"' + text + "\" " + reason));
  };
  EXPECT_THAT([&] { validate("kh"); },
              FailsWith(R"("kh" names no runout: write cards such as Kh, Kh|2c or ?|2c: locks[F:c:c:T].runouts)"));
  // Case matters: the rank is a capital and the suit a small letter, so both "kh" and "KH" fail.
  // Three cards are one too many for a runout.
  for (const char* unread : {"kh", "KH", "Kx", "Xx", "1h", "Kh2c3d"}) refuses(unread, "names no runout");
  refuses("Kh|Kh", "deals Kh twice");
  refuses("KhKh", "deals Kh twice");
  refuses("9s", "holds 9s, which is on the board");
  // The first card is fine here, which shows that the second is held against the board as well.
  refuses("Kh4c", "holds 4c, which is on the board: locks[F:c:c:T].runouts");
}

TEST(CompoundTaskKey, ValidatesTheTableAgainstTheTask) {
  const auto validate = [](const std::string& meta) { Key(R"("meta":{)" + meta + "}").Validate({}); };
  // The text stops before the bets, so a case supplies the list and may add members after it. Seat
  // 1 is out of position, and seat 0 is in position unless a case moves it.
  const std::string table = R"("oopPosition":1,"stacks":[100,100,9],"bets":)";
  // These numbers agree with kTask: seats 0 and 1 have its stack of 100 and its preflop bet of 1,
  // and the 0.5 of the third seat equals its dead pot.
  EXPECT_NO_THROW(validate(table + "[1,1,0.5]"));
  // Each later row breaks one link to the table or the task. With ipPosition 2 the player in
  // position would have the stack of 9 instead of 100, and with bets [1,1,2] the remaining seat
  // puts in 2 where the dead pot is 0.5.
  const JsonMap<std::string> cases = {{R"("stacks":[])", "value is null: meta.Bets"},
                                      {table + "[1,1]", "stacks and bets length should match"},
                                      {table + R"([1,1,0.5],"ipPosition":1)", "ip/oop positions can't be the same"},
                                      {table + R"([1,1,0.5],"ipPosition":3)", "3 > 2: meta.IpPosition"},
                                      {table + R"([1,1,"NaN"])", "meta.Bets"},
                                      {table + "[1,1,10]", "Bets can't be bigger than stacks"},
                                      {table + R"([1,1,1],"ipPosition":2)", "9 <> 100: meta.Stacks[meta.IpPosition]"},
                                      {table + "[1,2,0.5]", "2 <> 1: meta.Bets[meta.OopPosition]"},
                                      {table + "[1,1,2]", "2 <> 0.5: meta.Bets.Select"}};
  for (const auto& row : cases) EXPECT_THAT([&] { validate(row.first); }, FailsWith<PreconditionException>(row.second));

  CompoundTaskKey without_task = Key(R"("meta":{)" + table + "[1,1,0.5]}");
  // The task can be missing from a key, so Validate has to report that before it compares the
  // table with it.
  without_task.Task.reset();
  EXPECT_THAT([&] { without_task.Validate({}); }, FailsWith("value is null: Task"));
}

TEST(CompoundTaskKey, NeedsThreeDistinctFlopCards) {
  // Cards are counted as a set, so "AcAcKs" has 2 and not 3. An unreadable card such as "9x" fails
  // as a null value before any counting.
  const JsonMap<std::string> cases = {
      {"AcKs9d2h", "4 <> 3: Flop should be 3 cards "}, {"AcAcKs", "2 <> 3"}, {"AcKs9x", "value is null"}};
  for (const auto& [flop, message] : cases) {
    CompoundTaskKey key = Key();
    key.Task->Flop = flop;
    EXPECT_THAT([&] { key.Validate({}); }, FailsWith(message));
  }
}

TEST(CompoundTaskKey, IgnoresItsTargetWhenImpureOrControlled) {
  const std::string target = R"("targetExploitability":"1%",)";
  EXPECT_TRUE(Key(target).HasTargetExploitability());
  EXPECT_FALSE(Key().HasTargetExploitability());
  // A missing pure leaves the target in force, as the first check shows, but an explicit false
  // turns it off. A control object inside the task does so as well.
  EXPECT_FALSE(Key(target + R"("pure":false)").HasTargetExploitability());
  EXPECT_FALSE(Key(target, R"(,"control":{})").HasTargetExploitability());
}

TEST(CompoundTaskKey, LosesItsRootsAndTheirSourceOnlyTogetherWithLocks) {
  const std::string roots = R"(,"roots":{"inputId":"#"})", rest = R"("sizing":1,"pure":true,)";
  // Roots and sourceId go together with the locks, and the other members stay. A key that had no
  // locks keeps its roots.
  EXPECT_EQ(Key(rest + kLocks + "," + kSource, roots).WithoutLocks(), Key(rest));
  EXPECT_TRUE(Key(rest, roots).WithoutLocks().Task->Roots);
}

TEST(CompoundTaskKey, MergeKeepsTournamentMembersOnlyWithPayouts) {
  const CompoundTaskKey other = Key(
      kLocks +
          std::string(R"(,"tournament":{"prizePool":1000,"knockoutCoefficient":0.5,"sngPlayerCount":10},)"
                      R"("sizing":1,"hasSmallBlind":true,"gameHistory":{},"targetExploitability":"2%","pure":true,)") +
          kSource,
      R"(,"payouts":{"progressiveKnockouts":[]})");
  const std::string own = R"("sizing":2,"batchMeta":{})";
  EXPECT_EQ(CompoundTaskKey::Merge(Key(own), std::nullopt), Key(own));
  // The own task has no payouts, so its sizing and batchMeta are dropped and the other key's
  // tournament members are not taken over. Only gameHistory and targetExploitability come across;
  // the other's locks, pure, payouts and sourceId stay behind.
  EXPECT_EQ(CompoundTaskKey::Merge(Key(own), other), Key(R"("gameHistory":{},"targetExploitability":"2%")"));
  // An empty key takes the whole task of the other.
  EXPECT_EQ(CompoundTaskKey::Merge({}, other).Task, other.Task);

  const CompoundTaskKey merged = CompoundTaskKey::Merge(Key(own, R"(,"payouts":{"stacksOnTheTable":[9,9]})"), other);
  // The bounty per player is 1000 * 0.5 / 10 = 50, given once for each of the two stacks on the
  // table.
  EXPECT_EQ(merged.Task->Payouts->ProgressiveKnockouts, (std::vector<double>{50, 50}));
  // Where both keys have a member the own value wins, so sizing stays 2 and not 1. Members missing
  // from the own key are filled from the other.
  EXPECT_EQ(merged.Context().Sizing, 2);
  EXPECT_EQ(merged.Context().HasSmallBlind, true);
  EXPECT_EQ(merged.Context().Tournament, other.Context().Tournament);
  // Without a player count there is nothing to divide by, so there is no bounty.
  EXPECT_FALSE(CompoundTaskKeyDto::KnockoutBountyPerPlayer({.PrizePool = 1000, .KnockoutCoefficient = 0.5}));
}

TEST(SolverTaskContainer, IsKeptForAnyPresentMemberAndComparesByItsCompactJson) {
  // A false or a 0 is enough to keep a container. The last case leaves OopPosition unset, and it
  // is still written as 0.
  const std::pair<SolverTaskContext, std::string> cases[] = {
      {{.HasSmallBlind = false}, R"({"hasSmallBlind":false})"},
      {{.Sizing = 0}, R"({"sizing":0})"},
      {{.Meta = SolverMetaDto{.IpPosition = 1, .Stacks = std::vector{20.0, 30.0}}, .Sizing = 3},
       R"({"meta":{"ipPosition":1,"oopPosition":0,"stacks":[20,30]},"sizing":3})"}};
  for (const auto& [context, text] : cases) {
    const auto container = SolverTaskContainer::NullIfEmpty(context);
    ASSERT_NE(container, nullptr) << text;
    EXPECT_EQ(container->CanonicalText(), text);
    EXPECT_EQ(*container, *SolverTaskContainer::NullIfEmpty(context));
  }
  EXPECT_EQ(SolverTaskContainer::NullIfEmpty({}), nullptr);
  EXPECT_FALSE(*SolverTaskContainer::NullIfEmpty(cases[0].first) ==
               *SolverTaskContainer::NullIfEmpty({.HasSmallBlind = true}));
}

TEST(CompoundTaskKey, Prints) {
  // Dto is used directly because Key would add a task; its absence prints as null. The single-line
  // form lists absent container members with an empty value, while the multi-line form leaves them
  // out.
  const auto key = CompoundTaskKey::FromDto(Dto(kLocks + std::string(R"(,"sizing":3,"pure":true)")));
  EXPECT_EQ(
      key.ToString(),
      "CompoundTaskKey{null, {#:?|Kd} locks, Container=SolverTaskContainer { Meta = , GameHistory = , "
      "Tournament = , BlindStructure = , MttSettings = , BatchMeta = , HasSmallBlind = , Sizing = 3 }, Pure=True}");
  EXPECT_EQ(key.WithoutLocks().ToStringMultilined(),
            "CompoundTaskKey\n  Locks: {} locks\n  Container: SolverTaskContainer\n    Sizing: 3\n  Pure: True\n");
}

TEST(LockEntryMapping, ReordersStrategiesByActionCode) {
  const auto lock = [](std::vector<float> strategy) {
    return LockEntry{"n", RunoutsFilter::Parse("Ac"), JsonMap<PocketEntry>{{"AsAh", {strategy, "t"}}}};
  };
  using Codes = std::vector<std::string>;
  const Codes source = {"a", "b", "c"};
  const auto apply = [&](const LockEntry& entry, const Codes& target) {
    return LockEntryMapping{entry, source}.Apply(target);
  };
  // Codes a, b and c hold 0.2, 0.3 and 0.5, so the target order c, a picks 0.5 and 0.2. The share
  // of b is dropped and the rest is not scaled back up to 1.
  EXPECT_EQ(apply(lock({0.2F, 0.3F, 0.5F}), {"c", "a"}), lock({0.5F, 0.2F}));
  // A code missing from the source is looked up as index -1, which fails with the code's name. A
  // strategy whose length differs from the source codes fails too, since positions would no longer
  // match.
  EXPECT_THAT([&] { apply(lock({1, 0, 0}), {"d"}); }, FailsWith("-1 < 0: d"));
  EXPECT_THAT([&] { apply(lock({1, 0}), {"c"}); }, FailsWith("Strategy.Length"));
}

}  // namespace
}  // namespace quandrel
