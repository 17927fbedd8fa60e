/*
 * Splits reach by regret matching, weights values back up and updates regrets, one vector of
 * pockets at a time. Each kernel treats the rows of a block as a column, and reads the source or
 * works out the node's value before a store can overwrite it. The functions at the end pick the
 * build for the running processor. Regrets are stepped with the same stride as the reach or values
 * beside them, so both must be laid out for the same range size.
 */
#include "calculator/strategy_kernels.h"

#include <limits>

// Highway compiles this file once for each instruction set, and picks one at run time.
#undef HWY_TARGET_INCLUDE
// Highway includes this path again for each target, so it has to follow the file when that is
// moved or renamed.
#define HWY_TARGET_INCLUDE "calculator/strategy_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quandrel::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::CappedTag<float, kRowAlignment> kTag;
constexpr int kLanes = hn::MaxLanes(kTag);
using Vector = hn::Vec<decltype(kTag)>;
using Mask = hn::Mask<decltype(kTag)>;

/// One vector's worth of pockets, across the rows of a block.
class Column {
 public:
  HWY_INLINE Column(float* rows, size_t stride, int first_pocket) : first_(rows + first_pocket), stride_(stride) {}

  // Loads and stores are aligned, so the block must start on a vector boundary and the stride must
  // be a whole number of vectors.
  HWY_INLINE Vector operator[](size_t row) const { return hn::Load(kTag, first_ + row * stride_); }
  HWY_INLINE void Store(size_t row, Vector vector) const { hn::Store(vector, kTag, first_ + row * stride_); }

 private:
  float* first_;
  size_t stride_;
};

/// The probabilities that a column of regrets stands for.
class RegretMatching {
 public:
  HWY_INLINE RegretMatching(Column regrets, size_t actions)
      : regrets_(regrets), sum_(regrets[0]), uniform_(hn::Set(kTag, 1.0f / static_cast<float>(actions))) {
    // Regrets of 3, 0 and 1 give 0.75, 0 and 0.25. There must be at least one action, as the sum
    // starts from the first row.
    for (size_t action = 1; action < actions; ++action) sum_ += regrets[action];
    // An update leaves no regret below 0, so a sum of 0 means that each of them is 0; two actions
    // then get 0.5 each.
    has_none_ = sum_ == hn::Zero(kTag);
    sum_ = hn::IfThenElse(has_none_, uniform_, sum_);  // No 0 / 0: the host may have unmasked that trap.
  }

  // A division for each action: the reciprocal of a denormal sum would overflow.
  HWY_INLINE Vector operator[](size_t action) const {
    return hn::IfThenElse(has_none_, uniform_, regrets_[action] / sum_);
  }

 private:
  Column regrets_;
  Vector sum_;
  Vector uniform_;
  Mask has_none_;
};

template <size_t kActions>
HWY_INLINE Vector NodeValue(Column regrets, std::span<const int, kActions> slots, Column values) {
  const RegretMatching probabilities(regrets, slots.size());
  Vector node = hn::Zero(kTag);
  for (size_t action = 0; action < slots.size(); ++action) {
    // An action left out keeps its probability and adds nothing: with regrets of 3 and 1, and only
    // the first action's value of 2 present, the node is worth 1.5, not 2.
    if (slots[action] >= 0) node += values[slots[action]] * probabilities[action];
  }
  return node;
}

HWY_INLINE Vector UpdateRegret(Vector regret, Vector node, Vector action, RegretUpdate update) {
  // With weight 2 and factor 0.5, a regret of 4 at a node worth 1 becomes 2 × 2 + 4 × 0.5 = 6 for
  // an action worth 3, and -1 × 2 + 4 = 2 for one worth 0.
  const Vector kept = hn::IfThenElse(action < node, regret, regret * hn::Set(kTag, update.Factor));
  const Vector sum = (action - node) * hn::Set(kTag, update.Weight) + kept;
  return hn::IfThenElseZero(sum > hn::Zero(kTag), sum);
}

HWY_INLINE Vector IfFree(const Regrets& regrets, int first_pocket, Vector free, Vector locked) {
  if (!regrets.IsFree) return free;
  return hn::IfThenElse(hn::LoadU(kTag, regrets.IsFree + first_pocket) > hn::Zero(kTag), free, locked);
}

/// Calls `kernel(slots)`. The usual numbers of actions become constants, so that the loops over them unroll.
template <class Kernel>
HWY_INLINE void WithKnownSize(std::span<const int> slots, Kernel kernel) {
  // The copy gives the span a fixed length, so its size is a constant inside the kernel. Lambdas
  // do not take on the target's instruction set by themselves, hence HWY_ATTR on them.
  const auto with_copy = [&]<size_t... kAction>(std::index_sequence<kAction...>) HWY_ATTR {
    const int copy[] = {slots[kAction]...};
    kernel(std::span(copy));
  };
  if (slots.size() == 2) return with_copy(std::make_index_sequence<2>());
  if (slots.size() == 3) return with_copy(std::make_index_sequence<3>());
  kernel(slots);
}

}  // namespace

void ApplyProbabilities(Regrets regrets, int source, std::span<const int> any_slots, float* rows) {
  WithKnownSize(any_slots, [=](auto slots) HWY_ATTR {
    for (int pocket = 0; pocket < regrets.Stride; pocket += kLanes) {
      const RegretMatching probabilities(Column(regrets.Rows, regrets.Stride, pocket), slots.size());
      const Column reach(rows, regrets.Stride, pocket);
      // Loaded before any store, so that the source may be one of the slots.
      const Vector node = reach[source];
      for (size_t action = 0; action < slots.size(); ++action) reach.Store(slots[action], node * probabilities[action]);
    }
  });
}

// The rare form, kept apart so that the common one stays as tight as it is.
void ApplyProbabilitiesKept(Regrets regrets, int source, std::span<const int> slots, size_t kept, float* rows) {
  for (int pocket = 0; pocket < regrets.Stride; pocket += kLanes) {
    const RegretMatching probabilities(Column(regrets.Rows, regrets.Stride, pocket), slots.size());
    const Column reach(rows, regrets.Stride, pocket);
    const Vector node = reach[source];  // Read first: the source may be one of the kept rows.
    for (size_t action = 0; action < slots.size(); ++action) {
      // With one kept action, that action's own row is weighted by its probability, while the
      // others take their shares of the source.
      const Vector own = action < kept ? reach[slots[action]] : node;
      reach.Store(slots[action], own * probabilities[action]);
    }
  }
}

void Aggregate(Regrets regrets, std::optional<RegretUpdate> update, std::span<const int> any_slots, int target,
               float* rows) {
  WithKnownSize(any_slots, [=](auto slots) HWY_ATTR {
    for (int pocket = 0; pocket < regrets.Stride; pocket += kLanes) {
      const Column regret(regrets.Rows, regrets.Stride, pocket), values(rows, regrets.Stride, pocket);
      // This has to come before the updates, as it reads the regrets that they overwrite.
      const Vector node = NodeValue(regret, slots, values);
      for (size_t action = 0; update && action < slots.size(); ++action) {
        if (slots[action] < 0) continue;
        const Vector updated = UpdateRegret(regret[action], node, values[slots[action]], *update);
        regret.Store(action, IfFree(regrets, pocket, updated, regret[action]));
      }
      // Stored last, because the target may hold an action's value that the updates above still
      // read.
      values.Store(target, node);
    }
  });
}

void AggregateBestResponse(Regrets regrets, std::span<const int> slots, int target, float* rows) {
  for (int pocket = 0; pocket < regrets.Stride; pocket += kLanes) {
    const Column values(rows, regrets.Stride, pocket);
    // This is the most negative float; min() is a small positive one and would beat every negative
    // value.
    Vector best = hn::Set(kTag, std::numeric_limits<float>::lowest());
    for (const int slot : slots) {
      if (slot >= 0) best = hn::Max(best, values[slot]);
    }
    if (regrets.IsFree) {
      best = IfFree(regrets, pocket, best, NodeValue(Column(regrets.Rows, regrets.Stride, pocket), slots, values));
    }
    values.Store(target, best);
  }
}

void AddRows(std::span<const int> any_slots, int target, float* rows, int stride) {
  WithKnownSize(any_slots, [=](auto slots) HWY_ATTR {
    for (int pocket = 0; pocket < stride; pocket += kLanes) {
      const Column values(rows, stride, pocket);
      Vector sum = hn::Zero(kTag);
      for (const int slot : slots) {
        if (slot >= 0) sum += values[slot];
      }
      values.Store(target, sum);
    }
  });
}

}  // namespace quandrel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quandrel {

// Each of these lines makes a table of the builds for HWY_DYNAMIC_DISPATCH to choose from.
// HWY_ONCE keeps the tables and the functions below to a single copy.
HWY_EXPORT(ApplyProbabilities);
HWY_EXPORT(ApplyProbabilitiesKept);
HWY_EXPORT(Aggregate);
HWY_EXPORT(AggregateBestResponse);
HWY_EXPORT(AddRows);

void ApplyProbabilities(const Regrets& regrets, int source, std::span<const int> slots, size_t kept,
                        ContentSet& reach) {
  if (kept == 0) return HWY_DYNAMIC_DISPATCH(ApplyProbabilities)(regrets, source, slots, reach.Row(0));
  HWY_DYNAMIC_DISPATCH(ApplyProbabilitiesKept)(regrets, source, slots, kept, reach.Row(0));
}

void Aggregate(const Regrets& regrets, std::optional<RegretUpdate> update, std::span<const int> slots, int target,
               ContentSet& values) {
  HWY_DYNAMIC_DISPATCH(Aggregate)(regrets, update, slots, target, values.Row(0));
}

void AggregateBestResponse(const Regrets& regrets, std::span<const int> slots, int target, ContentSet& values) {
  HWY_DYNAMIC_DISPATCH(AggregateBestResponse)(regrets, slots, target, values.Row(0));
}

void AddRows(std::span<const int> slots, int target, ContentSet& values) {
  HWY_DYNAMIC_DISPATCH(AddRows)(slots, target, values.Row(0), PaddedSize(values.Size()));
}

}  // namespace quandrel
#endif
