/*
 * Wraps a bitset indexed by pocket number, so tests and changes take constant time, adding a
 * pocket twice changes nothing, and a copy of a set is independent of it.
 */
#pragma once

#include <bitset>
#include <span>

#include "cards/pocket.h"

namespace quandrel {

/// A set of pockets, one bit each.
class PocketSet {
 public:
  PocketSet() = default;
  explicit PocketSet(std::span<const Pocket> pockets) {
    for (const Pocket pocket : pockets) Add(pocket);
  }

  bool Contains(Pocket pocket) const { return bits_[pocket.Index()]; }
  bool IsEmpty() const { return bits_.none(); }

  void Add(Pocket pocket) { bits_[pocket.Index()] = true; }
  void Remove(Pocket pocket) { bits_[pocket.Index()] = false; }

 private:
  std::bitset<kPocketCount> bits_;
};

}  // namespace quandrel
