/*
 * Rebuilds a flat table of rows in another pocket order, finding each target pocket's value
 * through the index of its mapped image.
 */
#include "engine/sizing/map_by_suits.h"

#include "utilities/failure.h"

namespace quandrel {

std::vector<float> PokerPockets::MapBySuits(std::span<const float> rows, const StreetPockets& source,
                                            std::span<const Pocket> target, SuitMapper mapper) {
  const size_t width = source.Count();
  // A source with no pockets gives zero rows instead of a division by zero, and values passed with
  // it are then rejected below.
  const size_t row_count = width == 0 ? 0 : rows.size() / width;
  if (row_count * width != rows.size()) throw ArgumentException("The values do not fill whole rows");

  std::vector<float> mapped;
  mapped.reserve(row_count * target.size());
  for (size_t row = 0; row < row_count; ++row) {
    for (const Pocket pocket : target) {
      const int position = source.IndexOf(mapper.Map(pocket));
      mapped.push_back(position < 0 ? 0 : rows[row * width + position]);
    }
  }
  return mapped;
}

}  // namespace quandrel
