#pragma once

#include "utilities/owner.h"
#include "utilities/phase.h"

namespace quandrel {

/// Where a hand stands when a player is to act.
struct BettingState {
  quandrel::Phase Phase = Phase::Flop;
  Owner Player = Owner::OOP;
  double Settled = 0;  ///< What each player has bet on the earlier streets, from the flop on.
  double Own = 0;      ///< The player's total on this street.
  double Faced = 0;    ///< The opponent's total on this street.
  int StreetBets = 0;  ///< The bet and the raises on this street.
  int HandRaises = 0;
  bool OopCalledLastStreet = false;

  bool FacesBet() const { return StreetBets > 0; }
  int StreetRaises() const { return FacesBet() ? StreetBets - 1 : 0; }
};

}  // namespace quandrel
