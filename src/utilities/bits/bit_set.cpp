#include "utilities/bits/bit_set.h"

#include <algorithm>

#include <boost/container_hash/hash.hpp>

#include "utilities/bits/bit_indices.h"
#include "utilities/preconditions.h"

namespace quandrel {

BitSet BitSet::CreateFull(size_t size) {
  BitSet set(size);
  std::ranges::fill(set.words_, ~uint64_t{0});
  if (size % kWordBits != 0) set.words_.back() = BitOf(size) - 1;
  return set;
}

BitSet BitSet::FromIndices(std::span<const int> indices) {
  size_t size = 0;
  for (const int index : indices) size = std::max(size, static_cast<size_t>(QD_GUARD(NonNegative, index)) + 1);
  BitSet set(size);
  set.AddRange(indices);
  return set;
}

void BitSet::AddRange(std::span<const int> indices) {
  for (const int index : indices) Add(index);
}

void BitSet::Clear() { std::ranges::fill(words_, 0); }

bool BitSet::IsEmpty() const {
  return std::ranges::all_of(words_, [](uint64_t word) { return word == 0; });
}

std::vector<int> BitSet::Indices() const {
  std::vector<int> indices;
  for (size_t word = 0; word < words_.size(); ++word) {
    for (const int bit : BitIndices(words_[word])) indices.push_back(static_cast<int>(word * kWordBits) + bit);
  }
  return indices;
}

std::string BitSet::ToString() const { return "BitSet" + ToStringEnumerable(Indices()); }

size_t hash_value(const BitSet& set) { return boost::hash_value(set.words_); }

uint64_t& BitSet::WordOf(size_t index) { return words_[QD_GUARD(LessThan, index, size_) / kWordBits]; }

}  // namespace quandrel
