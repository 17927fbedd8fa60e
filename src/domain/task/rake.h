#pragma once

#include <optional>
#include <string>

#include "utilities/record.h"

namespace quandrel {

/// The house's share of a cash-game pot.
struct Rake {
  double Amount = 0;          ///< Fraction of the pot.
  std::optional<double> Cap;  ///< In chips; none for no cap.

  bool IsEmpty() const { return Amount == 0 || Cap == 0.0; }

  bool operator==(const Rake&) const = default;
  BOOST_DESCRIBE_CLASS(Rake, (), (Amount, Cap), (), ())
};

/// The JSON form of `Rake`.
struct RakeDto {
  double Amount = 0;
  std::optional<double> Cap;

  static RakeDto FromRake(const Rake& rake) { return {rake.Amount, rake.Cap}; }
  Rake ToRake() const { return {Amount, Cap}; }

  /// Unlike `Rake::IsEmpty`, true without a cap: the hand-history parser is told only of capped rake.
  bool IsEmpty() const { return Amount <= 0 || !Cap || *Cap <= 0; }

  std::string ToString() const;

  bool operator==(const RakeDto&) const = default;
  BOOST_DESCRIBE_CLASS(RakeDto, (), (Amount, Cap), (), ())
};

}  // namespace quandrel
