/*
 * Checks for each player that no pocket repeats and that the groups' indices fall inside that
 * player's own list.
 */
#include "static/work/pockets_decoder.h"

#include <array>
#include <utility>

namespace quandrel {

void PocketsDecoder::Validate() const {
  for (const Owner owner : kOwners) {
    std::array<bool, kPocketCount> seen{};
    for (const Pocket pocket : Pockets[owner]) {
      Preconditions::IsFalse(std::exchange(seen[pocket.Index()], true), "pocket is listed twice");
    }
    // -1 for an empty list, so an index in a group then fails.
    const int last = static_cast<int>(Pockets[owner].size()) - 1;
    for (const StarterGroup& group : StartersMapping[owner]) {
      for (const int index : group.PocketIndices) Preconditions::InRange(index, 0, last, "PocketIndices");
    }
  }
}

}  // namespace quandrel
