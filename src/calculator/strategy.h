#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/dynamic_bitset_fwd.hpp>

#include "static/content/content_set.h"
#include "static/content/pocket_values.h"
#include "utilities/enum_names.h"

// Outside the solver's own rows, a strategy is a plain list, action by action: the value of action a for pocket p is at
// a × range size + p.
namespace quandrel {

/// Which pockets of a strategy the solver may not change.
struct LockMeta {
  enum class LockType { None, Partial, Full };
  BOOST_DESCRIBE_NESTED_ENUM(LockType, None, Partial, Full)

  LockType Type = LockType::None;
  std::shared_ptr<const boost::dynamic_bitset<>> PocketUnlock;  ///< The free pockets; only for `Partial`.

  /// From one bit for each pocket, set where it stays free.
  static LockMeta Create(boost::dynamic_bitset<> unlocked);

  std::string ToString() const;

  /// Compares the free pockets by content.
  bool operator==(const LockMeta& other) const;
};

/// What a lock puts into the strategy of a node.
struct Strategy {
  enum class ApplyType { CopyValues, ResetValues, KeepValues };

  int RangeSize = 0;
  int ChildrenCount = 0;
  std::vector<float> Values;  ///< Probabilities, and NaN for the pockets that stay free.
  quandrel::LockMeta LockMeta;
  ApplyType Type = ApplyType::CopyValues;

  std::string ToString() const;
};

/// A view of one decision's regrets on one street. Each pocket plays an action in proportion to its value there, or
/// all actions alike while its values are 0. The view is good for as long as its container keeps the street.
class CfrPlusStrategy {
 public:
  CfrPlusStrategy(float* rows, int range_size, int children_count, const quandrel::LockMeta& lock)
      : rows_(rows), range_size_(range_size), children_count_(children_count), lock_(&lock) {}

  int RangeSize() const { return range_size_; }
  int ChildrenCount() const { return children_count_; }
  size_t Size() const { return static_cast<size_t>(range_size_) * children_count_; }
  const quandrel::LockMeta& LockMeta() const { return *lock_; }

  /// The stored values of one action.
  Content Row(int child) const {
    return {rows_ + ContentSet::FloatsFor(child, range_size_), static_cast<size_t>(range_size_)};
  }

  /// Overwrites the stored values with exactly `Size()` others.
  void CopyFrom(std::span<const float> values) const;

  /// Write `Size()` floats: the stored values, or the probabilities.
  void CopyValuesTo(std::span<float> target) const;
  void CopyTo(std::span<float> target) const;

  /// Multiplies each pocket's weight by its probability of this action.
  void MultiplyInto(std::span<float> weights, int child) const;

  std::vector<float> GetProbabilities(int pocket) const;
  LocalRanges ToLocalRanges() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  /// A padded row of probabilities for each action.
  ContentSet Probabilities() const;

  float* rows_;
  int range_size_;
  int children_count_;
  const quandrel::LockMeta* lock_;
};

}  // namespace quandrel
