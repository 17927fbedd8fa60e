/*
 * Tests the outcome of two hands on a fixed board, with a failed precondition turned into its text
 * so that it compares like a result.
 */
#include <gmock/gmock.h>

#include "api/commands/query_commands.h"

namespace quandrel {
namespace {

std::string Judge(const char* ip, const std::optional<std::string>& oop) {
  try {
    return EvaluateOutcomeCommand{{"Qs7d2c9h3s", ip, oop}}.Execute();
  } catch (const PreconditionException& failure) {
    return failure.what();
  }
}

TEST(EvaluateOutcome, NamesTheWinnerOrTheFirstHandThatCannotBeHeld) {
  EXPECT_EQ(Judge("AhQh", "KdQd"), "IP");
  EXPECT_EQ(Judge("AhQh", "AdQd"), "TIE");
  EXPECT_EQ(Judge("AhQh", "7s7d"), "powerOop.IsCompatible");
  // Both hands clash with the board here, and IP's is reported because it is checked first.
  EXPECT_EQ(Judge("AhQs", "7s7d"), "powerIp.IsCompatible");
  // The missing hand is reported before the clash of AhQs with the board.
  EXPECT_EQ(Judge("AhQs", std::nullopt), "value is null: PokerPockets.ParseCards(cardsString)");
}

}  // namespace
}  // namespace quandrel
