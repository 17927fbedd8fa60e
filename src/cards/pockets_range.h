#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/pocket.h"
#include "cards/range_notation.h"
#include "cards/suit_isomorphism.h"

namespace quandrel {

/// A player's range: pockets with positive weights, in the order in which they were given. The order counts for
/// equality.
class PocketsRange {
 public:
  /// The empty range.
  PocketsRange() = default;

  /// Every pocket at weight 1, in pocket order.
  static const PocketsRange& Full();

  /// Leaves out the weights of 0 or less. A weight that is not finite in percent, or a pocket given twice, fails.
  static PocketsRange Create(std::span<const PocketWeight> weights);
  static PocketsRange FromPockets(std::span<const Pocket> pockets);

  /// Reads a range text into pocket order. No text is the full range.
  static PocketsRange Parse(std::optional<std::string_view> text);

  std::span<const PocketWeight> Weights() const { return weights_; }
  std::vector<Pocket> Pockets() const;
  int Count() const { return static_cast<int>(weights_.size()); }

  auto begin() const { return weights_.begin(); }
  auto end() const { return weights_.end(); }

  /// 0 for a pocket outside the range.
  float operator[](Pocket pocket) const { return by_index_[pocket.Index()]; }
  bool Contains(Pocket pocket) const { return (*this)[pocket] > 0; }

  /// The total weight of a group of pockets.
  float WeightOf(std::span<const Pocket> group) const;

  /// The suit swaps that keep both the pockets and their weights, as the range's text rounds them.
  SuitIsomorphism Symmetry() const;

  /// The range text.
  std::string ToString() const { return PokerPockets::FormatRange(weights_); }

  bool operator==(const PocketsRange& other) const { return weights_ == other.weights_; }
  friend size_t hash_value(const PocketsRange& range);

 private:
  std::vector<PocketWeight> weights_;
  std::vector<float> by_index_ = std::vector<float>(kPocketCount);
};

}  // namespace quandrel
