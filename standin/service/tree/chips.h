#pragma once

namespace quandrel {

/// The bounds of a stack or a pot. Within them the solver's single-precision sums neither overflow nor vanish.
inline constexpr double kMinChips = 1e-6;
inline constexpr double kMaxChips = 1e12;

/// The amount at twelve significant digits, so that 0.1 + 0.2 is 0.3: amounts are compared, and printed in node codes.
double TidyChips(double amount);

/// The positive amount at three significant digits, but never coarser than a chip.
double RoundBet(double amount);

}  // namespace quandrel
