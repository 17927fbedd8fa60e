#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/library/library.h"
#include "host/solve/spot.h"

namespace quandrel::host {

/// What the solution says of some of a player's hands. EV and equity are NaN for hands that meet no opponent.
struct Row {
  double Combos = 0;  ///< That get to the node.
  double Weight = 0;  ///< `Combos` over the most that there could be.
  double Ev = 0;
  double Equity = 0;
  std::vector<double> Frequencies;  ///< By action. Empty unless the player is to act.
};

/// A node on a board.
struct Place {
  const host::Node& Node;
  std::string Runouts;

  /// Cuts `runouts` to the node's street. A node where a card is dealt stands for the next, if `runouts` has that card.
  /// Raises unless the spot has such a place.
  static Place Find(const Spot& spot, const std::string& code, const std::string& runouts);
};

struct NodeResult {
  Row Oop;
  Row Ip;
  bool IsLocked = false;
  std::string Actor;                    ///< "OOP", "IP", or empty where nobody acts.
  std::map<std::string, Row> Starters;  ///< The actor's that get here, by names such as "AKs".

  static NodeResult Ask(const Library& library, const std::string& id, const Place& place);

  const Row& OfActor() const { return Actor == "IP" ? Ip : Oop; }
};

}  // namespace quandrel::host
