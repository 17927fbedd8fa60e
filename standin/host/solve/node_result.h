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

  /// The same for a node where a card is dealt, or the first node of the street that it deals, which stands for it.
  /// It stays the node where the card is dealt whatever `runouts` holds beyond its street.
  static Place FindDeal(const Spot& spot, const std::string& code, const std::string& runouts);
};

struct NodeResult {
  Row Oop;
  Row Ip;
  bool IsLocked = false;
  std::string Actor;                                 ///< "OOP", "IP", or empty where nobody acts.
  std::map<std::string, Row> Starters;               ///< The actor's that get here, by names such as "AKs".
  std::vector<std::pair<std::string, Row>> Pockets;  ///< The same by pockets, such as "AhKd", in the board's suits.

  static NodeResult Ask(const Library& library, const std::string& id, const Place& place);

  const Row& OfActor() const { return Actor == "IP" ? Ip : Oop; }
};

/// What both players get at a node on one card of the next street, and on the cards that suit symmetry makes alike,
/// which are reached alike.
struct Runout {
  std::vector<std::string> Cards;  ///< The first names the rest.
  Row Oop;                         ///< Without combos.
  Row Ip;

  /// Whether a player gets to the node on these cards; the library gives no numbers for a card where none does.
  bool IsReached() const;

  /// One for each card that can come after `place`, where the next card is dealt, from the aces down.
  static std::vector<Runout> Ask(const Library& library, const std::string& id, const Place& place);
};

}  // namespace quandrel::host
