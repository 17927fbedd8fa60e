/*
 * Covers a solver task from its JSON record to the model and back, along with rule lookup,
 * validation, printing and merging. Dto builds a record from a list of JSON members, ToSolverTask
 * turns it into the model, and ToSolverTaskDto turns that back for comparison as text. Conversion
 * and validation are separate steps: conversion fills defaults and refuses gaps, while Validate
 * checks the values. The validation tests therefore start from a valid sample and spoil one thing
 * at a time.
 */
#include "domain/task/solver_task.h"

#include <limits>

#include "domain/settings/settings.h"
#include "domain/task/dto_mapping.h"
#include "domain/task/solver_task_builder.h"
#include "support/json_records.h"
#include "support/throws.h"

namespace quandrel {
namespace {

// A NaN compares false with every number, so a plain range check would let it through; infinity
// likewise passes any lower bound. Both need a check of their own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

SolverTask Sample() { return SolverTask::Builder().BuildSample(); }

// Adds the outer braces, so that cases can join fragments of members with plain string
// concatenation.
SolverTaskDto Dto(const std::string& members) { return ReadJson<SolverTaskDto>("{" + members + "}"); }

void Validate(const SolverTask& task) { task.Validate(QuandrelSettings::Default()); }

// A matches B when every member set in A has the same value in B, so an unset member in A accepts
// anything. They overlap when no member set in both differs. So ip_flop does not match the empty
// rule, yet overlaps it, while Raise against Bet rules out both.
TEST(RaiseRule, MatchingIsOneWayAndOverlappingIsMutual) {
  const RaiseRule any;
  const RaiseRule ip_flop{.Player = Owner::IP, .Phase = Phase::Flop};
  const RaiseRule raise_flop{.State = RuleState::Raise, .Phase = Phase::Flop};
  const RaiseRule ip_bet_flop{Owner::IP, RuleState::Bet, Phase::Flop};
  const struct {
    RaiseRule A, B;
    bool Matches, Overlaps;
  } cases[] = {{any, ip_flop, true, true},
               {ip_flop, any, false, true},
               {ip_flop, ip_bet_flop, true, true},
               {ip_flop, raise_flop, false, true},
               {raise_flop, ip_bet_flop, false, false},
               {{.Player = Owner::OOP}, ip_flop, false, false},
               {{.Phase = Phase::Turn}, ip_flop, false, false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.A.ToString() + " and " + row.B.ToString());
    EXPECT_EQ(row.A.Matches(row.B), row.Matches);
    EXPECT_EQ(row.A.Overlaps(row.B), row.Overlaps);
    // Overlapping is asked both ways round because, unlike matching, it must not depend on the
    // order.
    EXPECT_EQ(row.B.Overlaps(row.A), row.Overlaps);
  }
}

// Rules are tried in order, and one is spent once the raises so far reach its limit. In the second
// case one street raise spends rule 0 and rule 1 is for bets, so rule 2 applies. In the fourth,
// one raise in the hand spends rule 1.
TEST(RaiseRule, TheFirstRuleThatCoversASpotAndIsNotSpentApplies) {
  const std::vector<RaiseRule> rules{{.Player = Owner::IP, .RaiseNestingLimit = 1, .Actions = {"50%"}},
                                     {.State = RuleState::Bet, .RaiseGlobalNestingLimit = 1, .Actions = {"66%"}},
                                     {.Actions = {"allin"}}};
  const struct {
    RuleSpot Spot;
    int Applied;
  } cases[] = {{{.Player = Owner::IP}, 0},
               {{.Player = Owner::IP, .State = RuleState::Raise, .StreetRaises = 1, .HandRaises = 1}, 2},
               {{.Player = Owner::OOP, .Phase = Phase::Turn}, 1},
               {{.Player = Owner::OOP, .Phase = Phase::Turn, .HandRaises = 1}, 2},
               {{.Player = Owner::OOP, .State = RuleState::Raise}, 2}};
  for (const auto& [spot, applied] : cases) {
    // The result is compared by address: it points into the caller's rules, so it is usable only
    // as long as they are.
    EXPECT_EQ(FindAppliedRule(rules, spot), &rules[applied])
        << ToStringSafe(spot.Player) << ToStringSafe(spot.State) << ToStringSafe(spot.Phase);
  }
  // With the catch-all rule cut off nothing covers the spot, and the answer is a null pointer.
  EXPECT_EQ(FindAppliedRule(std::span(rules).first(2), {.State = RuleState::Raise}), nullptr);
  const RaiseRule spent{.RaiseNestingLimit = 0, .Actions = {"50%"}};
  EXPECT_EQ(FindAppliedRule(std::span(&spent, 1), {}), nullptr) << "a limit of 0 spends a rule before the first bet";
}

TEST(SolverTask, EveryMemberSurvivesTheWayThroughTheModel) {
  const SolverTaskDto dto = Dto(
      R"("stacksArray":[100,80],"flop":"AcKs9d","rules":[{"player":"OOP","state":"Raise","phase":"Turn",)"
      R"("raiseNestingLimit":1,"raiseGlobalNestingLimit":2,"actions":["50%"]},{"actions":[]}],)"
      R"("extraAllinPotForBetThreshold":{"ip":3,"oop":4},"noDonkAfterCall":true,"lines":["x"],)"
      R"("modifications":[{"operation":"Delete","nodeId":"#","action":"b"}],"pushFoldLimit":5,"allinThreshold":0.7,)"
      R"("raiseAllinThreshold":{"ip":0.5,"oop":0.6},"betAllinThreshold":{"ip":6,"oop":7},"betsRounding":false,)"
      R"("preflopBet":2,"deadPot":0.5,"ipRange":"QQ+","oopRange":"JJ+","payouts":{"places":"3;2"},)"
      R"("rake":{"amount":0.05,"cap":3},"roots":{"inputId":"a","outputId":"ab","runouts":"2c"},)"
      R"("control":{"failAt":8},"effectivePrizePool":9,"version":7)");
  // Proves that the record above sets every member but Stacks, whose place the array takes. A
  // member added to the record later fails here until it is given a value, so the round trip
  // cannot miss it.
  ForEachMember(dto, [](std::string_view name, const auto& member) { EXPECT_EQ(!member, name == "Stacks") << name; });
  EXPECT_EQ(ToJsonText(ToSolverTaskDto(ToSolverTask(dto))), ToJsonText(dto));
}

// A single stack of 500 is given to both players. The lower-case player name is dropped and the
// unknown operation becomes Add, both without an error. Empty lines and version 0 are not written
// back.
TEST(SolverTask, ConversionSuppliesDefaultsAndForgivesUnknownNames) {
  const SolverTask task = ToSolverTask(Dto(R"("stacks":500,"preflopBet":1,"rules":[{"player":"ip","actions":[]}],)"
                                           R"("modifications":[{"operation":"Remove"}],"lines":[],"version":0)"));
  EXPECT_EQ(
      ToJsonText(ToSolverTaskDto(task)),
      R"({"stacksArray":[500,500],"rules":[{"actions":[]}],"noDonkAfterCall":false,)"
      R"("modifications":[{"operation":"Add"}],"allinThreshold":1,"betsRounding":true,"preflopBet":1,"deadPot":0})");
  // When both forms of the stacks are present, the array wins.
  EXPECT_EQ(ToSolverTask(Dto(R"("stacks":5,"stacksArray":[9,8],"preflopBet":1)")).Stacks, (Pair<double>{9, 8}));
  // The sample conversion fills even an empty record with enough values to pass validation.
  EXPECT_NO_THROW(Validate(ToSolverTask({}, TaskConversion::Sample)));
}

// A stack of 0 counts as unset, and the array must hold exactly two values. A rule without actions
// is refused, although an empty list of actions is accepted above. A null inside a list is
// reported under the name of that list.
TEST(SolverTask, ConversionRefusesGapsAndNulls) {
  const std::string spot = R"("stacks":9,"preflopBet":1,)";
  const JsonMap<std::string> cases = {{R"("stacks":0,"preflopBet":1)", "value is null: Stacks"},
                                      {R"("stacksArray":[1,2,3])", "3 <> 2: values.Length"},
                                      {R"("stacks":9)", "PreflopBet"},
                                      {spot + R"("rules":[{}])", "items"},
                                      {spot + R"("rules":[null])", "value is null: rules"},
                                      {spot + R"("rules":[{"actions":[null]}])", "value is null: actions"},
                                      {spot + R"("lines":[null])", "value is null: lines"},
                                      {spot + R"("modifications":[null])", "value is null: modifications"}};
  for (const auto& row : cases) EXPECT_THAT([&] { ToSolverTask(Dto(row.first)); }, FailsWith(row.second));
}

// Where a value is a pair, the member for IP is left good in the threshold cases, so the message
// must single out OOP. A stack of 99 fails only because the sample's preflop bet is 100.
TEST(SolverTask, ValidationNamesTheFirstFault) {
  const struct {
    void (*Spoil)(SolverTask&);
    const char* Message;
  } cases[] = {
      {[](SolverTask& t) { t.Flop.reset(); }, "value is null: Flop"},
      {[](SolverTask& t) { t.Stacks.OOP = 0; }, "0 <= 0: Stacks.OOP"},
      {[](SolverTask& t) { t.PushFoldLimit = 0; }, "0 <= 0: pushFoldLimit"},
      {[](SolverTask& t) { t.AllinThreshold = 0.39; }, "0.39 < 0.4: AllinThreshold"},
      {[](SolverTask& t) { t.PreflopBet = 0; }, "0 <= 0: PreflopBet"},
      {[](SolverTask& t) { t.DeadPot = -1; }, "-1 < 0: DeadPot"},
      {[](SolverTask& t) { t.OOPRange.reset(); }, "value is null: OOPRange"},
      {[](SolverTask& t) { t.Stacks.OOP = 99; }, "[1]. 99 doesn't match"},
      {[](SolverTask& t) {
         t.RaiseAllinThreshold = {1, 1.01};
       },
       "1.01 > 1: RaiseAllinThreshold.OOP"},
      {[](SolverTask& t) { t.Payouts.emplace(), t.Rake.emplace(); }, "Payouts is not null && Rake is not null"},
      {[](SolverTask& t) { t.Stacks.IP = kInfinity; }, "Infinity is not finite: Stacks.IP"},
      {[](SolverTask& t) { t.DeadPot = kNaN; }, "NaN is not finite: DeadPot"},
      {[](SolverTask& t) {
         t.BetAllinThreshold = {1, kNaN};
       },
       "not finite: BetAllinThreshold.OOP"},
      {[](SolverTask& t) {
         t.Rake = {0.05, kInfinity};
       },
       "not finite: Rake.Cap"},
      {[](SolverTask& t) { t.EffectivePrizePool = kNaN; }, "not finite: EffectivePrizePool"}};
  for (const auto& row : cases) {
    // Each case gets a fresh sample, so that a fault from an earlier one cannot be the first that
    // is found.
    SolverTask task = Sample();
    row.Spoil(task);
    EXPECT_THAT([&] { Validate(task); }, FailsWith<PreconditionException>(row.Message));
  }

  // These bounds are inclusive: a stack may equal the preflop bet, and the raise thresholds may be
  // exactly 0.4 and 1.
  SolverTask at_the_limits = Sample();
  at_the_limits.Stacks.IP = at_the_limits.PreflopBet;
  at_the_limits.RaiseAllinThreshold = {0.4, 1};
  at_the_limits.BetAllinThreshold = {5, 5};
  EXPECT_NO_THROW(Validate(at_the_limits));
}

TEST(SolverTask, Prints) {
  SolverTask task = Sample();
  task.Roots = {.InputId = "#"};
  // The one-line form writes null for unset thresholds, whereas the multi-line form below leaves
  // the space after a name blank.
  EXPECT_EQ(task.ToString(),
            "SolverTask{IPRange=QQ+, OOPRange=JJ+, AcKs9d, {1000,1000}, PushFoldLimit=10, AllinThreshold=1, "
            "RaiseAllinThreshold=null, BetAllinThreshold=null, BetsRounding=True, PreflopBet=100, DeadPot=0, "
            "{RaiseRule{null, null, null, null, null, {60%}}}, ExtraAllinPotForBetThreshold=null, "
            "NoDonkAfterCall=False, {}, {}, Roots{InputId=#}, EffectivePrizePool=null, Version=0}");
  task.Payouts = {.KnockoutsPlacesRange = PlacesRange{1, 3}};
  EXPECT_THAT(task.ToStringMultilined(), testing::StartsWith("SolverTask\n  Stacks: 1000,1000\n  Flop: AcKs9d\n"));
  EXPECT_THAT(task.ToStringMultilined(), testing::HasSubstr("\n    KnockoutsPlacesRange: (1, 3)\n"));
  // Unsetting these two members shows that their lines stay in the text with nothing after the
  // colon.
  task.PushFoldLimit.reset();
  task.Payouts.reset();
  EXPECT_THAT(task.ToStringMultilined(), testing::HasSubstr("\n  PushFoldLimit: \n"));
  EXPECT_THAT(task.ToStringMultilined(),
              testing::HasSubstr("\n  Payouts: \n  Rake: \n  Roots: Roots{InputId=#}\n  Control: \n"));
  EXPECT_THAT(task.ToStringMultilined(), testing::EndsWith("\n  EffectivePrizePool: \n  Version: 0\n"));
  // The text searched for is also the tail of the raise and bet threshold names, so neither may
  // leave a blank line here. The record, checked next, does print such lines.
  EXPECT_THAT(task.ToStringMultilined(), testing::Not(testing::HasSubstr("AllinThreshold: \n")));
  EXPECT_THAT(SolverTaskDto().ToStringMultilined(),
              testing::StartsWith("SolverTaskDto\n  Stacks: \n  Flop: \n  PushFoldLimit: \n  AllinThreshold: \n"
                                  "  RaiseAllinThreshold: \n"));
  // The builder labels its stacks with the expression that prints them, and that label is part of
  // the expected text.
  EXPECT_EQ(SolverTask::Builder{.Stacks = std::vector<double>(2, 5)}.ToString(),
            "Builder{Stacks.ToStringEnumerable()={5,5}, Rules={}, NoDonkAfterCall=False, Lines={}, Modifications={}, "
            "PushFoldLimit=10, DeadPot=0, null, null, null, null, EffectivePrizePool=null, Version=0}");
}

// Payouts require rounding to be set to true; once it is, the next check finds the missing
// positions. An output id must contain the input id, as "ab" contains "a", but it may also be left
// out.
TEST(SolverTaskDto, ValidatesRoundingRootsAndPayouts) {
  const JsonMap<std::string> cases = {{R"("payouts":{})", "Payouts is null || BetsRounding is true"},
                                      {R"("payouts":{},"betsRounding":true)", "value is null: Positions"},
                                      {R"("roots":{"inputId":"ab","outputId":"a"})", "outputId.Contains(inputId)"}};
  for (const auto& row : cases) EXPECT_THAT([&] { Dto(row.first).Validate(); }, FailsWith(row.second));
  EXPECT_NO_THROW(Dto(R"("roots":{"inputId":"a","outputId":"ab"})").Validate());
  EXPECT_NO_THROW(Dto(R"("roots":{"inputId":"a"})").Validate());
}

// The other record's stacks, flop and lines must not appear in the result, while its sizing
// members all do.
TEST(SolverTaskDto, MergeFillsTheSizingButKeepsTheSpotAndTheKindOfGame) {
  const std::string sizing =
      R"("rules":[{"actions":["1"]}],"extraAllinPotForBetThreshold":{"ip":1},"noDonkAfterCall":true,"pushFoldLimit":2,)"
      R"("allinThreshold":0.5,"raiseAllinThreshold":{"ip":3},"betAllinThreshold":{"ip":4},"ipRange":"AA","version":1,)";
  const SolverTaskDto other = Dto(sizing + R"("stacks":9,"flop":"2c3c4c","lines":["x"],"oopRange":"KK",)"
                                           R"("betsRounding":false,"rake":{"amount":1},"payouts":{"places":"5"},)"
                                           R"("effectivePrizePool":6)");
  // The first record has no payouts, so it takes the other's rounding and rake and loses its own
  // prize pool of 7. The second has payouts, so rounding becomes true, its rake goes, and the
  // other's payouts and prize pool of 6 replace its own. An own OOP range of 22 is kept, and a
  // missing one is filled with KK. An empty rule list counts as missing.
  const JsonMap<std::string> cases = {
      {R"("rules":[],"oopRange":"22","effectivePrizePool":7)",
       R"("oopRange":"22","betsRounding":false,"rake":{"amount":1})"},
      {R"("payouts":{"knockout":1},"betsRounding":false,"rake":{})",
       R"("oopRange":"KK","betsRounding":true,"payouts":{"places":"5"},"effectivePrizePool":6)"}};
  for (const auto& [own, merged] : cases) {
    EXPECT_EQ(ToJsonText(Dto(own).MergeWith(other, 1)), ToJsonText(Dto(sizing + merged)));
  }
  // When the other's payouts are empty the result has none, even though the record's own had a
  // knockout.
  EXPECT_FALSE(Dto(R"("payouts":{"knockout":1})").MergeWith(Dto(R"("payouts":{})"), 1).Payouts);
}

}  // namespace
}  // namespace quandrel
