#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quandrel {

/// A set of indexes below a fixed size. Two sets are equal when their sizes and members are.
class BitSet {
 public:
  BitSet() = default;
  explicit BitSet(size_t size) : words_((size + kWordBits - 1) / kWordBits), size_(size) {}

  static BitSet CreateFull(size_t size);

  /// Just large enough for the largest index.
  static BitSet FromIndices(std::span<const int> indices);

  /// An index outside the size raises `PreconditionException`.
  void Add(size_t index) { WordOf(index) |= BitOf(index); }
  void Remove(size_t index) { WordOf(index) &= ~BitOf(index); }
  void AddRange(std::span<const int> indices);
  void Clear();

  /// False for an index outside the size.
  bool Contains(size_t index) const { return index < size_ && (words_[index / kWordBits] & BitOf(index)) != 0; }
  bool IsEmpty() const;
  size_t Size() const { return size_; }

  /// The members in ascending order.
  std::vector<int> Indices() const;

  std::string ToString() const;

  bool operator==(const BitSet&) const = default;
  friend size_t hash_value(const BitSet& set);

 private:
  static constexpr size_t kWordBits = 64;

  static uint64_t BitOf(size_t index) { return uint64_t{1} << index % kWordBits; }
  uint64_t& WordOf(size_t index);

  std::vector<uint64_t> words_;  ///< The bits from `size_` on stay clear.
  size_t size_ = 0;
};

}  // namespace quandrel
