/*
 * Prints a board's two pocket counts, and steps from a street to the child that a given runout
 * leads through.
 */
#include "static/street/street.h"

#include <fmt/core.h>

namespace quandrel {

std::string StreetMeta::ToString() const {
  return fmt::format("StreetMeta{{{}({},{})}}", Lite->CommunityCards.ToString(), Lite->RangeSize(Owner::IP),
                     Lite->RangeSize(Owner::OOP));
}

const Street* Street::FindChild(quandrel::Runouts runouts) const {
  for (const Street* child : Children) {
    if (child->Runouts.Matches(runouts)) return child;
  }
  return nullptr;
}

}  // namespace quandrel
