/*
 * Checks how failures are classified, unwrapped and printed, with exception pointers as input,
 * including null and nested aggregates.
 */
#include "utilities/failure.h"

#include <gtest/gtest.h>

namespace quandrel {
namespace {

using std::make_exception_ptr;

std::exception_ptr Aggregate(std::vector<std::exception_ptr> failures) {
  return make_exception_ptr(AggregateException("several", std::move(failures)));
}

TEST(Failure, IsClassifiedByItsGravestPart) {
  using enum ExceptionKind;
  const auto cancelled = make_exception_ptr(ObjectDisposedException("engine"));
  const auto fatal = make_exception_ptr(std::bad_alloc());
  const auto fault = make_exception_ptr(TimeoutException("late"));
  const auto guard = make_exception_ptr(PreconditionException("guard"));
  // From gravest to mildest the order is Fatal, Fault, Application, Cancellation, and an aggregate
  // takes the gravest kind among its parts, at any position and through nesting. An empty
  // aggregate gets the mildest kind. A null pointer and a thrown int, which is no std::exception,
  // both count as Fault.
  const std::pair<std::exception_ptr, ExceptionKind> cases[] = {{cancelled, Cancellation},
                                                                {fatal, Fatal},
                                                                {fault, Fault},
                                                                {guard, Application},
                                                                {nullptr, Fault},
                                                                {make_exception_ptr(1), Fault},
                                                                {Aggregate({}), Cancellation},
                                                                {Aggregate({cancelled, guard}), Application},
                                                                {Aggregate({guard, fault, cancelled}), Fault},
                                                                {Aggregate({Aggregate({fatal}), fault}), Fatal}};
  for (const auto& [failure, kind] : cases) {
    EXPECT_EQ(Classify(failure), kind) << ToStringWithData(failure);
    // Application failures count as faults too; cancellations and fatal failures do not.
    EXPECT_EQ(IsFault(failure), kind == Fault || kind == Application);
  }
}

TEST(Failure, UnwrapsOnlyAggregatesOfOne) {
  const auto inner = make_exception_ptr(Failure("inner"));
  const auto two = Aggregate({inner, inner});
  // Both layers hold a single failure, so both are peeled off.
  EXPECT_EQ(MessageOf(Unwrap(Aggregate({Aggregate({inner})}))), "inner");
  // Comparing exception pointers compares identity: the aggregate of two must come back as the
  // same object, not as a copy or as one of its parts.
  EXPECT_TRUE(Unwrap(Aggregate({two})) == two);
  EXPECT_FALSE(Unwrap(nullptr));
}

TEST(Failure, PrintsItsCausesAndData) {
  ArgumentException failure("two\nlines", make_exception_ptr(std::runtime_error("cause")));
  failure.WithData("4", "x");
  failure.WithData("{}", "Json");
  // The value comes first and the key second. A second value for "x" replaces "4" but keeps the
  // key's place, so x is still printed before Json.
  failure.WithData("5", "x");
  // The prefix stands before each printed line, the second line of the message included.
  EXPECT_EQ(ToStringWithData(make_exception_ptr(failure), ".."),
            "..ArgumentException: two\n"
            "..lines\n"
            ".. ---> runtime_error: cause\n"
            ".. Data:\n"
            "..   x: 5\n"
            "..   Json: {}\n");
  EXPECT_EQ(ToStringWithData(nullptr), "");
}

}  // namespace
}  // namespace quandrel
