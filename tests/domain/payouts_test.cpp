/*
 * Checks tournament payouts as a model inside a solver task and as the PayoutsDto that is read
 * from JSON. The model tests start from one consistent tournament and spoil a single thing at a
 * time, so the message shows which rule caught it. The DTO tests cover its compact number lists,
 * the way into the model and back, its own validation, and the merge of a table with a tournament.
 */
#include "domain/task/payouts.h"

#include <cmath>

#include "domain/settings/settings.h"
#include "domain/task/payouts_dto.h"
#include "domain/task/solver_task_builder.h"
#include "support/json_records.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using Amounts = std::vector<double>;

/// Seats 2 and 0 play; seat 1 has folded its blind. Six players are left.
SolverTask Tournament() {
  // The numbers have to fit each other. Seat 2 has the stack of 100 and seat 0 that of 80, both
  // have bet the preflop 2, and the folded seat's 1 is the dead pot.
  return SolverTask::Builder{.Stacks = Amounts{100, 80},
                             .PreflopBet = 2,
                             .DeadPot = 1,
                             .Payouts = Payouts{{{2, 0}}, {80, 50, 100}, {2, 1, 2}, {10, 20, 30}, {50, 30, 20}}}
      .BuildSample();
}

// The limits are kept close to the sample's three seats and six players, so that small changes can
// exceed them.
void Validate(const SolverTask& task) { task.Validate({.MaxPlayersOnTable = 4, .MaxPlayersOnTournament = 8}); }

TEST(Payouts, TotalAddsPrizesAndBountiesAndBoundsThePrizePool) {
  SolverTask task = Tournament();
  // The prizes add up to 50 + 30 + 20 = 100. The effective pool may fall slightly short of that,
  // so 99.5 passes, but 98 is under the bound of 99.02.
  task.EffectivePrizePool = 99.5;
  EXPECT_NO_THROW(Validate(task));
  task.EffectivePrizePool = 98;
  EXPECT_THAT([&] { Validate(task); }, FailsWith("98 < 99.02: effectivePrizePool"));

  task.Payouts->Knockout = 5;
  task.Payouts->ProgressiveKnockouts = {1, 2, 3};
  // The prizes give 100, a knockout of 5 for each of the six players adds 30, and the progressive
  // knockouts add 1 + 2 + 3 = 6.
  EXPECT_EQ(task.Payouts->Total(), 136);
}

TEST(Payouts, WithoutBetsTheStacksAreThoseBehind) {
  SolverTask task = Tournament();
  task.Payouts->BetsOnTheTable.clear();
  // Without bets the stacks are taken as what is left after betting, so the old 80 and 100 no
  // longer fit. They must be 80 - 2 = 78 and 100 - 2 = 98, with a small tolerance for rounding.
  EXPECT_THAT([&] { Validate(task); }, FailsWith("StacksOnTheTable[Positions.IP]"));
  task.Payouts->StacksOnTheTable = {78, 49, 98.000001};
  EXPECT_NO_THROW(Validate(task));
}

TEST(Payouts, ValidationNamesTheFirstFault) {
  // The order of the checks matters where a change breaks two rules. Resizing the stacks to 5 also
  // makes them differ in number from the bets, but the limit of 4 is reported first. Six stacks
  // elsewhere plus three at the table give the 9 that exceeds 8, and a bet equal to its stack
  // fails because it must be smaller.
  const struct {
    void (*Spoil)(Payouts&);
    const char* Message;
  } cases[] = {{[](Payouts& p) { p.Positions.reset(); }, "value is null: Positions"},
               {[](Payouts& p) {
                  p.Positions = {1, 1};
                },
                "1 not allowed: Positions.IP"},
               {[](Payouts& p) {
                  p.Positions = {3, 0};
                },
                "3 > 2: Positions.IP"},
               {[](Payouts& p) {
                  p.Positions = {2, -1};
                },
                "-1 < 0: Positions.OOP"},
               {[](Payouts& p) { p.StacksOnTheTable.resize(5); }, "5 > 4: StacksOnTheTable.Length"},
               {[](Payouts& p) { p.StacksOnOtherTables.resize(6); }, "9 > 8: totalCount"},
               {[](Payouts& p) { p.Knockout = 0; }, "0 <= 0: Knockout.Value"},
               {[](Payouts& p) { p.ProgressiveKnockouts = {1}; }, "1 <> 6: ProgressiveKnockouts.Length"},
               {[](Payouts& p) { p.Places.clear(); }, "WithPlaces() || IsKnockout() || IsProgressiveKnockouts()"},
               {[](Payouts& p) { p.Places[1] = INFINITY; }, "not finite: Places"},
               {[](Payouts& p) { p.StacksOnOtherTables[0] = NAN; }, "not finite: StacksOnOtherTables"},
               {[](Payouts& p) { p.BetsOnTheTable.pop_back(); }, "3 <> 2: StacksOnTheTable.Length"},
               {[](Payouts& p) { p.StacksOnTheTable[0] = 81; }, "StacksOnTheTable[Positions.OOP]"},
               {[](Payouts& p) { p.BetsOnTheTable[2] = 3; }, "BetsOnTheTable[Positions.IP]"},
               {[](Payouts& p) { p.BetsOnTheTable[1] = 2; }, "BetsOnTheTable.Sum()"},
               {[](Payouts& p) { p.StacksOnTheTable[1] = 1; }, "b < s"}};
  for (const auto& row : cases) {
    // A fresh tournament for each row keeps one fault from hiding the next.
    SolverTask task = Tournament();
    row.Spoil(*task.Payouts);
    EXPECT_THAT([&] { Validate(task); }, FailsWith<PreconditionException>(row.Message));
  }
}

TEST(PayoutsDto, NumberListsJoinRunsAndDropTrailingZeros) {
  // Values are joined by their written form, so 1.0000001 and 1 both read as 1 and become "1*2".
  // Zeros inside the list stay because they hold a place. A list of zeros gives an empty text, but
  // an empty list gives no text.
  const std::pair<Amounts, const char*> written[] = {{{100, 50, 50, 30}, "100;50*2;30"},
                                                     {{0.5, 0.3333333}, "0.5;0.333333"},
                                                     {{1.0000001, 1}, "1*2"},
                                                     {{9, 0, 5, 0, 0}, "9;0;5"},
                                                     {{0, 0}, ""}};
  for (const auto& [values, text] : written) EXPECT_EQ(PayoutsDto::FormatNumbers(values), text);
  EXPECT_EQ(PayoutsDto::FormatNumbers({}), std::nullopt);

  // Reading drops trailing zeros as well, so "100;0*3" is just 100. Spaces, thousands separators,
  // exponents and a plus sign before the count are accepted.
  const std::pair<const char*, Amounts> read[] = {
      {"100;50*2;30", {100, 50, 50, 30}}, {"100;0*3", {100}}, {"5*0", {}}, {" 1e3 ;2,000* +1", {1000, 2000}}};
  for (const auto& [text, values] : read) EXPECT_EQ(PayoutsDto::ParseNumbers(text), values) << text;
}

TEST(PayoutsDto, NumberListsRefuseMalformedAndHugeTexts) {
  // The limit applies to the whole list and not to a single run: a million values pass, and
  // "1*1000000;2" has one too many. It keeps a short text from asking for a huge list.
  for (const char* text : {"1;;2", "x", "5*", "5*-1", "5*2*2", "1*3000000000", "1*2000000000", "1*1000000;2"}) {
    EXPECT_THROW(PayoutsDto::ParseNumbers(text), ArgumentException) << text;
  }
  EXPECT_EQ(PayoutsDto::ParseNumbers("1*1000000").size(), 1'000'000U);
}

TEST(PayoutsDto, SurvivesTheWayThroughTheModel) {
  const auto through_model = [](std::string_view text) {
    return ToJsonText(PayoutsDto::FromPayouts(ReadJson<PayoutsDto>(text).ToPayouts()));
  };
  const char* full =
      R"({"positions":{"ip":1,"oop":0},"stacksOnTheTable":[1,2],"betsOnTheTable":[3,4],"stacksOnOtherTables":[5],)"
      R"("places":"7*2;6","knockout":8,"progressiveKnockouts":[9],"knockoutsPlacesFrom":1,"knockoutsPlacesTo":3,)"
      R"("knockoutsModel":"Flat","progressiveKnockoutsModel":"TrueBounty"})";
  EXPECT_EQ(through_model(full), full);
  // Empty lists and texts do not come back, and neither do the knockout place and model, as there
  // is no knockout for them to belong to.
  EXPECT_EQ(through_model(R"({"betsOnTheTable":[],"places":"","knockoutsPlacesTo":3,"knockoutsModel":"flat"})"), "{}");
}

TEST(PayoutsDto, ValidationNamesTheFirstFault) {
  const auto validate = [](const std::string& rest) {
    // The stacks array is left open after its first 5, so each case begins by finishing it.
    ReadJson<PayoutsDto>(R"({"positions":{},"stacksOnTheTable":[5,)" + rest + "}").Validate();
  };
  // NaN is caught because the comparison v > 0 is false for it. The zero in "100;0" is refused
  // here, although ParseNumbers would drop it. Progressive knockouts need an amount for each
  // player, here two at the table and one elsewhere.
  const JsonMap<std::string> cases = {
      {R"("NaN"])", "StacksOnTheTable.All(v => v > 0)"},
      {R"(5])", "IsEmpty()"},
      {R"(5],"places":"1","betsOnTheTable":[])", "BetsOnTheTable.IsEmpty()"},
      {R"(5],"places":"1","betsOnTheTable":[0,-1])", "BetsOnTheTable.All(v => v >= 0)"},
      {R"(5],"places":"")", "Places.IsEmpty()"},
      {R"(5],"places":"100;0")", "Places.All(v => v > 0)"},
      {R"(5],"places":"1","stacksOnOtherTables":[0])", "StacksOnOtherTables.All(v => v > 0)"},
      {R"(5],"knockout":1,"knockoutsPlacesFrom":1)", "True <> False: KnockoutsPlacesFrom.HasValue"},
      {R"(5],"places":"1","knockoutsModel":"Flat")", "Flat != null: KnockoutsModel"},
      {R"(5],"places":"1","knockoutsPlacesTo":1)", "KnockoutsPlacesTo.HasValue"},
      {R"(5],"stacksOnOtherTables":[1],"progressiveKnockouts":[1,1])", "2 <> 3: ProgressiveKnockouts.Length"},
      {R"(5],"progressiveKnockouts":[1,0])", "ProgressiveKnockouts.All(v => v > 0)"},
      {R"(5],"places":"1","progressiveKnockoutsModel":"Auto")", "Auto != null: ProgressiveKnockoutsModel"}};
  for (const auto& row : cases) EXPECT_THAT([&] { validate(row.first); }, FailsWith(row.second));
  EXPECT_NO_THROW(validate(R"(5],"betsOnTheTable":[0,1],"places":"2*2","knockout":1,"progressiveKnockouts":[1,1])"));
}

TEST(PayoutsDto, MergeKeepsTheTableAndTakesTheTournament) {
  PayoutsDto table{.StacksOnTheTable = Amounts{1, 2}, .Knockout = 3, .ProgressiveKnockouts = Amounts{10, 10}};
  const PayoutsDto tournament{.StacksOnOtherTables = Amounts{4, 5}, .Places = "6", .ProgressiveKnockouts = Amounts{}};
  // The tournament asks for progressive knockouts by having the list, even an empty one. The
  // table's two amounts stay, and 7.5 is added for each of the two stacks elsewhere. The table's
  // own knockout of 3 is dropped.
  EXPECT_EQ(
      ToJsonText(table.MergeWith(tournament, 7.5)),
      R"({"stacksOnTheTable":[1,2],"stacksOnOtherTables":[4,5],"places":"6","progressiveKnockouts":[10,10,7.5,7.5]})");
  // Without a given bounty the added amounts are 1.
  EXPECT_EQ(table.MergeWith(tournament, {}).ProgressiveKnockouts, (Amounts{10, 10, 1, 1}));
  // A tournament without the list removes the table's amounts too.
  EXPECT_FALSE(table.MergeWith({.Places = "6"}, {}).ProgressiveKnockouts);
  // Five amounts are more than the four players of the merged payouts, so the merge throws instead
  // of cutting the list.
  table.ProgressiveKnockouts->resize(5);
  EXPECT_THROW(table.MergeWith(tournament, {}), ArgumentException);
}

}  // namespace
}  // namespace quandrel
