/*
 * Builds the list of pockets and its reverse lookup together, group by group; a list without suit
 * symmetry is made of groups of one.
 */
#include "static/street/street_pockets.h"

#include "static/street/convolution.h"
#include "utilities/failure.h"

namespace quandrel {

StreetPockets::StreetPockets(std::span<const Pocket> pockets) {
  pockets_.reserve(pockets.size());
  for (const Pocket& pocket : pockets) AddGroup({&pocket, 1});
}

StreetPockets::StreetPockets(const Convolution& convolution) {
  for (const std::vector<Pocket>& group : convolution.Groups) {
    AddGroup(group);
    members_.insert(members_.end(), group.begin(), group.end());
  }
}

void StreetPockets::AddGroup(std::span<const Pocket> group) {
  for (const Pocket pocket : group) {
    if (IndexOf(pocket) >= 0) throw ArgumentException("The pocket " + pocket.Text() + " is listed twice");
    // `Count()` is still the index of the group being added, since `pockets_` grows after the
    // loop. Groups {a, b} and {c} give positions 0, 0 and 1, so `IndexOf(b)` is 0 while
    // `GetStrict(b)` is -1.
    positions_[pocket.Index()] = static_cast<int16_t>(Count());
  }
  pockets_.push_back(group.front());
  group_sizes_.push_back(static_cast<uint8_t>(group.size()));
}

int StreetPockets::GetStrict(Pocket pocket) const {
  const int position = IndexOf(pocket);
  return position >= 0 && pockets_[position] == pocket ? position : -1;
}

}  // namespace quandrel
