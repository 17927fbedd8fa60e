#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <boost/dynamic_bitset.hpp>

namespace quandrel {

/// A set of indexes below a fixed size. Two sets are equal when their sizes and members are.
class BitSet {
 public:
  BitSet() = default;
  explicit BitSet(size_t size) : bits_(size) {}

  static BitSet CreateFull(size_t size);

  /// Just large enough for the largest index.
  static BitSet FromIndices(std::span<const int> indices);

  /// An index outside the size raises `PreconditionException`.
  void Add(size_t index) { bits_.set(Checked(index)); }
  void Remove(size_t index) { bits_.reset(Checked(index)); }
  void AddRange(std::span<const int> indices);
  void Clear() { bits_.reset(); }

  /// False for an index outside the size.
  bool Contains(size_t index) const { return index < bits_.size() && bits_.test(index); }
  bool IsEmpty() const { return bits_.none(); }
  size_t Size() const { return bits_.size(); }

  /// The members in ascending order.
  std::vector<int> Indices() const;

  std::string ToString() const;

  bool operator==(const BitSet&) const = default;
  friend size_t hash_value(const BitSet& set);

 private:
  size_t Checked(size_t index) const;

  boost::dynamic_bitset<uint64_t> bits_;
};

}  // namespace quandrel
