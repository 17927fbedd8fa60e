/*
 * Pairs guards that must fail with the exact text of their exception, so both the wording and the
 * way values are printed are fixed here.
 */
#include "utilities/preconditions.h"

#include <functional>
#include <vector>

#include <gmock/gmock.h>

#include "utilities/pair.h"
#include "utilities/phase.h"

namespace quandrel {
namespace {

TEST(Preconditions, FailureSaysWhatFailedAndWhere) {
  const int five = 5;
  const std::optional<int> none;
  const std::vector<int> numbers = {2, 4, 5};
  const auto is_even = [](int number, int) { return number % 2 == 0; };
  // The macro adds the checked expression as it is written, such as "five - 5", while direct calls
  // pass a name of their own. The predicate accepts 2 and 4, so the message names index 2 and its
  // value 5. The pair is given three values where it takes two, hence "3 <> 2".
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { QD_GUARD(NotNull, none); }, "value is null: none"},
      {[&] { QD_GUARD(InRange, five, 0, 3); }, "5 > 3: five"},
      {[&] { QD_GUARD(Positive, five - 5); }, "0 <= 0: five - 5"},
      {[&] { QD_GUARD(IsFalse, five > 4); }, "five > 4"},
      {[&] { Preconditions::Equal(Phase::Turn, Phase::Flop, "phase"); }, "Turn <> Flop: phase"},
      {[&] { Preconditions::ApproximatelyEqual(1, 1.05, 0.01, "x"); }, "1 <> 1.05 epsilon:0.01: x"},
      {[&] { Preconditions::Finite(std::nan(""), "x"); }, "NaN is not finite: x"},
      {[&] { QD_GUARD(AllMatch, numbers, is_even); }, "Not all match predicate [2]. 5 doesn't match: {2,4,5}: numbers"},
      {[&] { Pair<int>::FromValues(numbers); }, "3 <> 2: values.Length"},
  };
  for (const auto& [guard, message] : cases) EXPECT_THAT(guard, testing::ThrowsMessage<PreconditionException>(message));
}

}  // namespace
}  // namespace quandrel
