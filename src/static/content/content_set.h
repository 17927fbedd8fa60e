#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quandrel {

/// A view of one float for each pocket of a player, in the order of the street's pocket list.
using Content = std::span<float>;

/// Rows are padded to whole cache lines, so that a vector kernel needs no tail loop.
inline constexpr int kRowAlignment = 16;

constexpr int PaddedSize(int size) { return (size + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

/// The longest row there is: every two of the 49 cards that a flop leaves.
inline constexpr int kMaxPaddedSize = PaddedSize(49 * 48 / 2);

/// Zeroed floats that start on a cache line. A large block goes back to the system when it is freed.
std::shared_ptr<float[]> AllocateFloats(size_t count);

/// `count` zeroed rows of `size` floats in one block.
class ContentSet {
 public:
  ContentSet() = default;
  ContentSet(int count, int size) : ContentSet(count, size, AllocateFloats(FloatsFor(count, size))) {}

  /// Over `FloatsFor(count, size)` floats of a block that other sets may share.
  ContentSet(int count, int size, std::shared_ptr<float[]> data)
      : data_(std::move(data)), count_(count), size_(size), capacity_(size) {}

  ContentSet(ContentSet&&) = default;
  ContentSet& operator=(ContentSet&&) = default;

  static size_t FloatsFor(int count, int size) { return static_cast<size_t>(count) * PaddedSize(size); }

  int Count() const { return count_; }
  int Size() const { return size_; }
  int64_t SizeOf() const { return static_cast<int64_t>(FloatsFor(count_, size_) * sizeof(float)); }

  /// The start of a row, from which `PaddedSize(Size())` floats may be touched.
  float* Row(int row) { return data_.get() + FloatsFor(row, size_); }
  const float* Row(int row) const { return data_.get() + FloatsFor(row, size_); }

  Content operator[](int row) { return {Row(row), static_cast<size_t>(size_)}; }
  std::span<const float> operator[](int row) const { return {Row(row), static_cast<size_t>(size_)}; }

  /// Cuts the block into rows of another size. The values become meaningless. A size above the one it was made with
  /// raises `PreconditionException`, and changes nothing.
  void Reshape(int size);

  void Reset();

  std::string ToString() const;

 private:
  std::shared_ptr<float[]> data_;
  int count_ = 0;
  int size_ = 0;
  int capacity_ = 0;
};

}  // namespace quandrel
