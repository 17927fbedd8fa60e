#pragma once

#include "utilities/record.h"

namespace quandrel {

/// What a leaf pays against one opposing pocket. A fold pays `TieEv` whatever the cards are.
struct ConfrontationEvs {
  float DeltaWinEv = 0;   ///< Added to `TieEv` for a win.
  float DeltaLoseEv = 0;  ///< Subtracted from `TieEv` for a loss.
  float TieEv = 0;

  bool operator==(const ConfrontationEvs&) const = default;
  BOOST_DESCRIBE_CLASS(ConfrontationEvs, (), (DeltaWinEv, DeltaLoseEv, TieEv), (), ())
};

}  // namespace quandrel
