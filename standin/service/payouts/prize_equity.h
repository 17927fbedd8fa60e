#pragma once

#include <array>
#include <span>
#include <vector>

namespace quandrel {

/// The independent chip model for two players whose chips move between them while the rest of the field stands still.
///
/// The model is a race: each player's clock rings after an exponential time whose rate is their stack, and the first
/// to ring takes first place. A player's equity is thus one integral over the time of their own ring, and the field's
/// part in it is worked out once, here.
class PrizeEquity {
 public:
  /// `prizes` begins with first place. `field` holds the other players' stacks, all positive, and `shared_chips` is
  /// what the two have between them.
  PrizeEquity(std::span<const double> prizes, std::span<const double> field, double shared_chips);

  /// The expected prizes of the two, to about ten digits. A player without chips takes the last place.
  std::array<double, 2> Of(double first_stack, double second_stack) const;

 private:
  /// A point of the integral. The gains are those of a ring at `Time` over one after the whole field's, times the
  /// point's width.
  struct Sample {
    double Time;
    double GainAhead;   // When the other of the two has not rung yet.
    double GainBehind;  // When they have.
  };

  double next_to_last_prize_;
  double last_prize_;
  std::vector<Sample> samples_;
};

}  // namespace quandrel
