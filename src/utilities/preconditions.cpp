/*
 * Raises the exception behind the guards and compares floating-point values within a tolerance.
 */
#include "utilities/preconditions.h"

namespace quandrel::Preconditions {

void ThrowFailure(std::string_view message, std::string_view expression) {
  const std::string_view separator = message.empty() || expression.empty() ? "" : ": ";
  throw PreconditionException(std::string(message).append(separator).append(expression));
}

double ApproximatelyEqual(double value, double expected, double epsilon, std::string_view expression) {
  // The first test catches a single NaN. With two, the difference is NaN, which is never greater
  // than `epsilon`, so they pass.
  if (std::isnan(value) != std::isnan(expected) || std::abs(value - expected) > epsilon) {
    FailWith(expression, value, " <> ", expected, " epsilon:", epsilon);
  }
  return value;
}

}  // namespace quandrel::Preconditions
