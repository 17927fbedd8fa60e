#include "static/showdown/leaf_kernels.h"

#include <algorithm>

// Highway compiles this file once for each instruction set, and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "static/showdown/leaf_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quandrel::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::CappedTag<float, kRowAlignment> kTag;
constexpr int kLanes = hn::MaxLanes(kTag);
using Vector = hn::Vec<decltype(kTag)>;

// Each round moves the even elements of the square to its first half, which rotates their index by one bit.
HWY_INLINE void Transpose([[maybe_unused]] Vector (&square)[kLanes]) {
#if HWY_TARGET != HWY_SCALAR
#pragma GCC unroll 4
  for (int round = 1; round < kLanes; round *= 2) {
    Vector next[kLanes];
#pragma GCC unroll 8
    for (int i = 0; i < kLanes / 2; ++i) {
      next[i] = hn::ConcatEven(kTag, square[2 * i + 1], square[2 * i]);
      next[i + kLanes / 2] = hn::ConcatOdd(kTag, square[2 * i + 1], square[2 * i]);
    }
#pragma GCC unroll 16
    for (int i = 0; i < kLanes; ++i) square[i] = next[i];
  }
#endif
}

/// As many leaves as a vector has lanes, turned so that each lane is one leaf and each vector one pocket. A sweep over
/// the pockets is a chain of dependent sums; this way one chain serves them all.
class LeafBatch {
 public:
  HWY_INLINE LeafBatch(const Leaves& leaves, size_t first) : hero_size_(leaves.Values.Size()) {
    const float* sources[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      // Spare lanes repeat the last leaf.
      const LeafInstruction& leaf = leaves.Instructions[std::min(first + lane, leaves.Instructions.size() - 1)];
      sources[lane] = leaves.Reach.Row(leaf.Source);
      targets_[lane] = leaves.Values.Row(leaf.Target);
      evs_[lane] = leaf.Evs;
    }
    reach_[0] = hn::Zero(kTag);
    for (int pocket = 0; pocket < leaves.Reach.Size(); pocket += kLanes) LoadSquare(sources, pocket);
  }

  /// Zero for the pocket -1.
  HWY_INLINE Vector Reach(int villain_pocket) const { return reach_[villain_pocket + 1]; }

  HWY_INLINE Vector Payoff(float ConfrontationEvs::*payoff) const {
    float lanes[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) lanes[lane] = evs_[lane].*payoff;
    return hn::LoadU(kTag, lanes);
  }

  /// Writes `value_of(pocket)` for each of the hero's pockets and for the padding.
  template <class ValueOf>
  HWY_INLINE void Store(ValueOf value_of) const {
    for (int first = 0; first < PaddedSize(hero_size_); first += kLanes) {
      Vector square[kLanes];
#pragma GCC unroll 16
      for (int i = 0; i < kLanes; ++i) square[i] = value_of(first + i);
      Transpose(square);
#pragma GCC unroll 16
      for (int lane = 0; lane < kLanes; ++lane) hn::Store(square[lane], kTag, targets_[lane] + first);
    }
  }

 private:
  HWY_INLINE void LoadSquare(const float* const (&sources)[kLanes], int first) {
    Vector square[kLanes];
#pragma GCC unroll 16
    for (int lane = 0; lane < kLanes; ++lane) square[lane] = hn::Load(kTag, sources[lane] + first);
    Transpose(square);
#pragma GCC unroll 16
    for (int i = 0; i < kLanes; ++i) reach_[first + i + 1] = square[i];
  }

  Vector reach_[kMaxPaddedSize + 1];
  float* targets_[kLanes];
  ConfrontationEvs evs_[kLanes];
  int hero_size_;
};

/// Asks for one cache line at each step. Asked for in a burst, most would be dropped.
class Prefetcher {
 public:
  explicit Prefetcher(std::span<const float> floats) : next_(floats.data()), end_(floats.data() + floats.size()) {}

  HWY_INLINE void Step() {
    __builtin_prefetch(next_, 0, 2);
    next_ += next_ < end_ ? kRowAlignment : 0;
  }

 private:
  const float* next_;
  const float* end_;
};

/// The running sums of a batch, in the slots of a plan.
class ReachSums {
 public:
  template <bool kIsCounted>
  HWY_INLINE void Sweep(const LeafBatch& batch, const SweepPlan& plan, Prefetcher& upcoming) {
    const SweepPlan::Counts* counts = plan.StepCounts.data();
    Vector total = sums_[0] = hn::Zero(kTag);
    for (int pocket = 0; const SweepPlan::Step& step : plan.Steps) {
      upcoming.Step();
      Vector own = batch.Reach(pocket), first = batch.Reach(step.ByCard[0].Pocket),
             second = batch.Reach(step.ByCard[1].Pocket);
      if constexpr (kIsCounted) {
        own *= hn::Set(kTag, counts[pocket].Total);
        first *= hn::Set(kTag, counts[pocket].ByCard[0]);
        second *= hn::Set(kTag, counts[pocket].ByCard[1]);
      }
      sums_[step.Total] = total += own;
      sums_[step.ByCard[0].To] = sums_[step.ByCard[0].From] + first;
      sums_[step.ByCard[1].To] = sums_[step.ByCard[1].From] + second;
      ++pocket;
    }
  }

  /// The reach that shares no card with a pocket of the hero, less that of its sibling.
  HWY_INLINE Vector Facing(const SweepPlan::Sums& slots) const {
    return sums_[slots.Total] - sums_[slots.First] - sums_[slots.Second];
  }

 private:
  Vector sums_[1 + 3 * kMaxPaddedSize];
};

/// `make_value(batch, sums)` gives the function from a pocket's reading to its values.
template <class MakeValue>
HWY_INLINE void EvaluateBatches(const Leaves& leaves, const SweepPlan& plan, MakeValue make_value) {
  Prefetcher upcoming(leaves.Upcoming);
  ReachSums sums;
  for (size_t first = 0; first < leaves.Instructions.size(); first += kLanes) {
    const LeafBatch batch(leaves, first);
    plan.StepCounts.empty() ? sums.Sweep<false>(batch, plan, upcoming) : sums.Sweep<true>(batch, plan, upcoming);
    batch.Store([&, value = make_value(batch, sums), readings = plan.Readings.data()](int pocket) HWY_ATTR {
      upcoming.Step();
      return value(readings[pocket]);
    });
  }
}

/// Four leaves share each conversion of the matrix's counts, and their sums do not wait for each other.
void AddProductsOfFour(const Leaves& leaves, size_t first, const RunoutMatrix& matrix,
                       float ConfrontationEvs::*payoff) {
  constexpr hn::Rebind<int16_t, decltype(kTag)> kCountTag;
  constexpr hn::Rebind<int32_t, decltype(kTag)> kWideTag;
  const auto four = leaves.Instructions.subspan(first, std::min<size_t>(4, leaves.Instructions.size() - first));
  const float* reach[4];
  for (size_t i = 0; i < 4; ++i) reach[i] = leaves.Reach.Row(four[std::min(i, four.size() - 1)].Source);

  for (int hero = 0; hero < leaves.Values.Size(); hero += kLanes) {
    Vector sums[4] = {hn::Zero(kTag), hn::Zero(kTag), hn::Zero(kTag), hn::Zero(kTag)};
    for (int villain = 0; villain < leaves.Reach.Size(); ++villain) {
      const Vector runouts =
          hn::ConvertTo(kTag, hn::PromoteTo(kWideTag, hn::LoadU(kCountTag, &matrix.At(hero, villain))));
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) sums[i] += runouts * hn::Set(kTag, reach[i][villain]);
    }
    for (size_t i = 0; i < four.size(); ++i) {
      float* values = leaves.Values.Row(four[i].Target) + hero;
      hn::Store(hn::Load(kTag, values) + sums[i] * hn::Set(kTag, four[i].Evs.*payoff), kTag, values);
    }
  }
}

}  // namespace

void EvaluateFolds(const Leaves& leaves, const SweepPlan& plan, float runouts) {
  EvaluateBatches(leaves, plan, [&](const LeafBatch& batch, const ReachSums& sums) HWY_ATTR {
    const Vector payoff = batch.Payoff(&ConfrontationEvs::TieEv) * hn::Set(kTag, runouts);
    return [&, payoff](const SweepPlan::Reading& pocket)
               HWY_ATTR { return (sums.Facing(pocket.All) + batch.Reach(pocket.Sibling)) * payoff; };
  });
}

// With b the reach that a pocket beats, n the reach that does not beat it and a all of it, its value is
// win × b + lose × n + (tie - lose) × a. Its sibling is missing from both n and a.
void EvaluateRiverShowdowns(const Leaves& leaves, const SweepPlan& plan) {
  EvaluateBatches(leaves, plan, [](const LeafBatch& batch, const ReachSums& sums) HWY_ATTR {
    const Vector win = batch.Payoff(&ConfrontationEvs::DeltaWinEv);
    const Vector lose = batch.Payoff(&ConfrontationEvs::DeltaLoseEv);
    const Vector tie = batch.Payoff(&ConfrontationEvs::TieEv);
    return [&, win, lose, tie](const SweepPlan::Reading& pocket) HWY_ATTR {
      return sums.Facing(pocket.Beaten) * win + sums.Facing(pocket.NotWinning) * lose +
             sums.Facing(pocket.All) * (tie - lose) + batch.Reach(pocket.Sibling) * tie;
    };
  });
}

void AddMatrixProducts(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff) {
  for (size_t first = 0; first < leaves.Instructions.size(); first += 4)
    AddProductsOfFour(leaves, first, matrix, payoff);
}

}  // namespace quandrel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace quandrel {

HWY_EXPORT(EvaluateFolds);
HWY_EXPORT(EvaluateRiverShowdowns);
HWY_EXPORT(AddMatrixProducts);

void EvaluateFolds(const Leaves& leaves, const SweepPlan& plan, float runouts) {
  HWY_DYNAMIC_DISPATCH(EvaluateFolds)(leaves, plan, runouts);
}

void EvaluateRiverShowdowns(const Leaves& leaves, const SweepPlan& plan) {
  HWY_DYNAMIC_DISPATCH(EvaluateRiverShowdowns)(leaves, plan);
}

void AddMatrixProducts(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff) {
  HWY_DYNAMIC_DISPATCH(AddMatrixProducts)(leaves, matrix, payoff);
}

}  // namespace quandrel
#endif
