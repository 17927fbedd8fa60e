#pragma once

#include <optional>

#include "utilities/record.h"

namespace quandrel {

/// The blinds of a hand, in chips.
struct BlindsDto {
  double BigBlind = 0;
  double SmallBlind = 0;
  std::optional<double> Ante;
  std::optional<bool> NoSmallBlind;

  bool operator==(const BlindsDto&) const = default;
  BOOST_DESCRIBE_CLASS(BlindsDto, (), (BigBlind, SmallBlind, Ante, NoSmallBlind), (), ())
};

}  // namespace quandrel
