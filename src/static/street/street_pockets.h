#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cards/pocket.h"

namespace quandrel {

struct Convolution;

/// One player's list of pockets on a board. Every vector of that player on the street is laid out in its order.
/// Under suit symmetry a listed pocket stands for its whole group.
class StreetPockets {
 public:
  StreetPockets() = default;
  explicit StreetPockets(std::span<const Pocket> pockets);
  explicit StreetPockets(const Convolution& convolution);

  int Count() const { return static_cast<int>(pockets_.size()); }
  Pocket operator[](int position) const { return pockets_[position]; }
  auto begin() const { return pockets_.begin(); }
  auto end() const { return pockets_.end(); }

  /// The listed pockets together with those that they stand for, group by group.
  std::span<const Pocket> Members() const { return IsConvolved() ? members_ : pockets_; }

  /// Whether any listed pocket stands for more than itself.
  bool IsConvolved() const { return members_.size() > pockets_.size(); }

  /// How many pockets the one at this position stands for.
  int GroupSize(int position) const { return group_sizes_[position]; }

  /// The position of the pocket or of the one that stands for it; -1 if the player cannot hold it here.
  int IndexOf(Pocket pocket) const { return positions_[pocket.Index()]; }

  /// The position of this very pocket, or -1.
  int GetStrict(Pocket pocket) const;

 private:
  void AddGroup(std::span<const Pocket> group);

  std::vector<Pocket> pockets_;
  std::vector<Pocket> members_;
  std::vector<uint8_t> group_sizes_;
  std::vector<int16_t> positions_ = std::vector<int16_t>(kPocketCount, -1);
};

}  // namespace quandrel
