/*
 * Builds index sets on a dynamic bitset and lists their members; adding and removing pass through
 * `Checked`, which keeps indexes below the size.
 */
#include "utilities/bits/bit_set.h"

#include <algorithm>

#include "utilities/preconditions.h"

namespace quandrel {

BitSet BitSet::CreateFull(size_t size) {
  BitSet set(size);
  set.bits_.set();
  return set;
}

BitSet BitSet::FromIndices(std::span<const int> indices) {
  size_t size = 0;
  // The guard precedes the cast, which would turn -1 into a huge size. {2, 5} gives size 6, and no
  // indices give size 0.
  for (const int index : indices) size = std::max(size, static_cast<size_t>(QD_GUARD(NonNegative, index)) + 1);
  BitSet set(size);
  set.AddRange(indices);
  return set;
}

void BitSet::AddRange(std::span<const int> indices) {
  for (const int index : indices) Add(index);
}

std::vector<int> BitSet::Indices() const {
  std::vector<int> indices;
  for (size_t index = bits_.find_first(); index != bits_.npos; index = bits_.find_next(index)) {
    indices.push_back(static_cast<int>(index));
  }
  return indices;
}

std::string BitSet::ToString() const { return "BitSet" + ToStringEnumerable(Indices()); }

size_t hash_value(const BitSet& set) { return boost::hash_value(set.bits_); }

// Returns the index itself, so callers can use it inline.
size_t BitSet::Checked(size_t index) const { return QD_GUARD(LessThan, index, bits_.size()); }

}  // namespace quandrel
