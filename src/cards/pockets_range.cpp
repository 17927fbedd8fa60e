/*
 * Builds weighted ranges and answers questions about them. `Full`, `FromPockets` and `Parse` all
 * end in `Create`, which checks the weights and fills two members in step: a list in the given
 * order and a table by pocket index. Weight lookups read the table, while iteration, equality and
 * hashing use the list.
 */
#include "cards/pockets_range.h"

#include <algorithm>

#include <boost/container_hash/hash.hpp>

#include "utilities/preconditions.h"

namespace quandrel {

const PocketsRange& PocketsRange::Full() {
  static const auto& full = *new PocketsRange(FromPockets(Deck::Pockets));
  return full;
}

PocketsRange PocketsRange::Create(std::span<const PocketWeight> weights) {
  PocketsRange range;
  for (const auto [pocket, weight] : weights) {
    // Skipping comes before the duplicate test, so a pocket given at 0 and again at 0.5 is no
    // duplicate.
    if (QD_GUARD(Finite, weight) <= 0) continue;
    // A range is written in percent, which must be finite too.
    const double percent = PokerPockets::ToRoundedPercent(weight);
    // A finite weight can still overflow as a percentage: 1e37 times 100 exceeds the largest
    // float.
    QD_GUARD(Finite, percent);
    if (range.Contains(pocket)) throw ArgumentException("Duplicate pocket in a range: " + pocket.Text());
    range.weights_.push_back({pocket, weight});
    range.by_index_[pocket.Index()] = weight;
  }
  return range;
}

PocketsRange PocketsRange::FromPockets(std::span<const Pocket> pockets) {
  std::vector<PocketWeight> weights;
  for (const Pocket pocket : pockets) weights.push_back({pocket, 1});
  return Create(weights);
}

PocketsRange PocketsRange::Parse(std::optional<std::string_view> text) {
  return text ? Create(PokerPockets::ParseRange(*text)) : Full();
}

std::vector<Pocket> PocketsRange::Pockets() const {
  std::vector<Pocket> pockets(weights_.size());
  std::ranges::transform(weights_, pockets.begin(), &PocketWeight::Pocket);
  return pockets;
}

float PocketsRange::WeightOf(std::span<const Pocket> group) const {
  double sum = 0;
  for (const Pocket pocket : group) sum += (*this)[pocket];
  return static_cast<float>(sum);
}

SuitIsomorphism PocketsRange::Symmetry() const {
  using PokerPockets::ToRoundedPercent;
  // One direction is enough: a swap sends different pockets to different pockets, so if every
  // image is in the range, the range maps onto itself. An empty range passes for every swap.
  return SuitIsomorphism::Where([this](SuitMapper swap) {
    return std::ranges::all_of(weights_, [&](PocketWeight entry) {
      const Pocket image = swap.Map(entry.Pocket);
      return Contains(image) && ToRoundedPercent((*this)[image]) == ToRoundedPercent(entry.Weight);
    });
  });
}

size_t hash_value(const PocketsRange& range) { return boost::hash_value(range.weights_); }

}  // namespace quandrel
