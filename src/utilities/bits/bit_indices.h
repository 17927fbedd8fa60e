#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quandrel {

/// The indexes of the set bits of a mask in ascending order: `for (const int bit : BitIndices(mask))`.
class BitIndices {
 public:
  struct Iterator {
    using value_type = int;
    using difference_type = std::ptrdiff_t;

    uint64_t Rest = 0;

    constexpr int operator*() const { return std::countr_zero(Rest); }
    constexpr Iterator& operator++() {
      Rest &= Rest - 1;
      return *this;
    }
    constexpr Iterator operator++(int) {
      const Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator&) const = default;
  };

  constexpr explicit BitIndices(uint64_t mask) : mask_(mask) {}

  constexpr Iterator begin() const { return {mask_}; }
  constexpr Iterator end() const { return {}; }

 private:
  uint64_t mask_;
};

}  // namespace quandrel
