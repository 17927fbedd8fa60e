#include "static/showdown/leaf_kernels.h"

#include <algorithm>
#include <cassert>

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

/// The leaves of a batch: as many as the widest vector has lanes, so that the scalar work of a sweep's step, its
/// indexes and addresses, is shared by as many leaves as may be on any processor.
constexpr int kBatchSize = kRowAlignment;
constexpr int kVectors = kBatchSize / kLanes;

/// One number for each leaf of a batch, in as many vectors as that takes.
struct Lanes {
  Vector Parts[kVectors];

  template <class Operation>
  HWY_INLINE Lanes With(const Lanes& other, Operation operation) const {
    Lanes result;
#pragma GCC unroll 16
    for (int i = 0; i < kVectors; ++i) result.Parts[i] = operation(Parts[i], other.Parts[i]);
    return result;
  }

  HWY_INLINE Lanes operator+(const Lanes& other) const {
    return With(other, [](Vector a, Vector b) HWY_ATTR { return a + b; });
  }
  HWY_INLINE Lanes operator-(const Lanes& other) const {
    return With(other, [](Vector a, Vector b) HWY_ATTR { return a - b; });
  }
  HWY_INLINE Lanes operator*(const Lanes& other) const {
    return With(other, [](Vector a, Vector b) HWY_ATTR { return a * b; });
  }

  HWY_INLINE Lanes operator*(float factor) const {
    const Vector vector = hn::Set(kTag, factor);
    Lanes result;
#pragma GCC unroll 16
    for (int i = 0; i < kVectors; ++i) result.Parts[i] = Parts[i] * vector;
    return result;
  }

  static HWY_INLINE Lanes Zero() {
    Lanes result;
#pragma GCC unroll 16
    for (Vector& part : result.Parts) part = hn::Zero(kTag);
    return result;
  }
};

#if HWY_TARGET != HWY_SCALAR
// Each round moves the even elements of the square to its first half, which rotates their index by one bit.
[[maybe_unused]] HWY_INLINE void TransposeByRounds(Vector (&square)[kLanes]) {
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
}

// Interleaving within the blocks of four lanes turns each four rows' blocks; whole blocks then trade places. That
// takes half the shuffles of the rounds, and none of them crosses a block but the last.
HWY_INLINE void TransposeByBlocks(Vector (&square)[kLanes]) {
  constexpr hn::Repartition<double, decltype(kTag)> kPairs;
  constexpr int kQuads = kLanes / 4;
  Vector pairs[kLanes];
#pragma GCC unroll 8
  for (int i = 0; i < kLanes / 2; ++i) {
    pairs[2 * i] = hn::InterleaveLower(square[2 * i], square[2 * i + 1]);
    pairs[2 * i + 1] = hn::InterleaveUpper(kTag, square[2 * i], square[2 * i + 1]);
  }
  // quads[q][j] holds column j of rows 4q to 4q + 3 in each of its blocks.
  Vector quads[kQuads][4];
#pragma GCC unroll 2
  for (int q = 0; q < kQuads; ++q) {
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      const auto first = hn::BitCast(kPairs, pairs[4 * q + half]),
                 second = hn::BitCast(kPairs, pairs[4 * q + half + 2]);
      quads[q][2 * half] = hn::BitCast(kTag, hn::InterleaveLower(first, second));
      quads[q][2 * half + 1] = hn::BitCast(kTag, hn::InterleaveUpper(kPairs, first, second));
    }
  }
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    if constexpr (kQuads == 1) {
      square[j] = quads[0][j];
    } else {
      square[j] = hn::ConcatLowerLower(kTag, quads[1][j], quads[0][j]);
      square[j + 4] = hn::ConcatUpperUpper(kTag, quads[1][j], quads[0][j]);
    }
  }
}

#endif

HWY_INLINE void Transpose([[maybe_unused]] Vector (&square)[kLanes]) {
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kLanes == 4 || kLanes == 8) {
    TransposeByBlocks(square);
  } else {
    TransposeByRounds(square);
  }
#endif
}

/// The first leaves from `first` on that fit a batch.
std::span<const LeafInstruction> BatchOf(std::span<const LeafInstruction> leaves, size_t first) {
  return first < leaves.size() ? leaves.subspan(first, std::min<size_t>(kBatchSize, leaves.size() - first))
                               : std::span<const LeafInstruction>();
}

/// The reach of a batch of leaves, turned so that each lane is one leaf and each `Lanes` one pocket. A sweep over the
/// pockets is a chain of dependent sums; this way one chain serves them all.
class LeafBatch {
 public:
  HWY_INLINE LeafBatch(const ContentSet& reach, std::span<const LeafInstruction> leaves) {
    const float* sources[kBatchSize];
    for (size_t lane = 0; lane < kBatchSize; ++lane) {
      // Spare lanes repeat the last leaf.
      sources[lane] = reach.Row(leaves[std::min(lane, leaves.size() - 1)].Source);
    }
    reach_[0] = Lanes::Zero();
    for (int pocket = 0; pocket < reach.Size(); pocket += kLanes) LoadSquares(sources, pocket);
  }

  /// Zero for the pocket -1.
  HWY_INLINE const Lanes& Reach(int villain_pocket) const { return (reach_ + 1)[villain_pocket]; }

 private:
  /// The pockets from `first` on, one vector's worth.
  HWY_INLINE void LoadSquares(const float* const (&sources)[kBatchSize], int first) {
#pragma GCC unroll 16
    for (int part = 0; part < kVectors; ++part) {
      Vector square[kLanes];
#pragma GCC unroll 16
      for (int lane = 0; lane < kLanes; ++lane) square[lane] = hn::Load(kTag, sources[part * kLanes + lane] + first);
      Transpose(square);
#pragma GCC unroll 16
      for (int i = 0; i < kLanes; ++i) reach_[first + i + 1].Parts[part] = square[i];
    }
  }

  Lanes reach_[kMaxPaddedSize + 1];
};

/// The rows that the lanes of a batch write, and what they pay. Spare lanes write nothing.
class LaneTargets {
 public:
  HWY_INLINE LaneTargets(ContentSet& values, std::span<const LeafInstruction> leaves) : hero_size_(values.Size()) {
    for (size_t lane = 0; lane < kBatchSize; ++lane) {
      rows_[lane] = lane < leaves.size() ? values.Row(leaves[lane].Target) : nullptr;
      evs_[lane] = lane < leaves.size() ? leaves[lane].Evs : ConfrontationEvs();
    }
  }

  HWY_INLINE Lanes Payoff(float ConfrontationEvs::*payoff) const {
    float lanes[kBatchSize];
    for (int lane = 0; lane < kBatchSize; ++lane) lanes[lane] = evs_[lane].*payoff;
    Lanes result;
    for (int part = 0; part < kVectors; ++part) result.Parts[part] = hn::LoadU(kTag, lanes + part * kLanes);
    return result;
  }

  /// Writes `value_of(pocket)` for each of the hero's pockets and for the padding.
  template <class ValueOf>
  HWY_INLINE void Store(ValueOf value_of) const {
    for (int first = 0; first < PaddedSize(hero_size_); first += kLanes) {
      Lanes values[kLanes];
#pragma GCC unroll 16
      for (int i = 0; i < kLanes; ++i) values[i] = value_of(first + i);
#pragma GCC unroll 16
      for (int part = 0; part < kVectors; ++part) {
        Vector square[kLanes];
#pragma GCC unroll 16
        for (int i = 0; i < kLanes; ++i) square[i] = values[i].Parts[part];
        Transpose(square);
#pragma GCC unroll 16
        for (int lane = 0; lane < kLanes; ++lane) {
          float* row = rows_[part * kLanes + lane];
          if (row) hn::Store(square[lane], kTag, row + first);
        }
      }
    }
  }

 private:
  float* rows_[kBatchSize];
  ConfrontationEvs evs_[kBatchSize];
  int hero_size_;
};

/// Asks for a cache line for each vector of a step. Asked for in a burst, most would be dropped.
class Prefetcher {
 public:
  explicit Prefetcher(std::span<const float> floats) : next_(floats.data()), end_(floats.data() + floats.size()) {}

  // A prefetch never faults, so the last step may ask for lines beyond the end. Past the end, and for no floats at all
  // (a null pointer), a step asks for nothing.
  HWY_INLINE void Step() {
    if (next_ >= end_) return;
#pragma GCC unroll 16
    for (int part = 0; part < kVectors; ++part) __builtin_prefetch(next_ + part * kRowAlignment, 0, 2);
    next_ += kVectors * kRowAlignment;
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
    Lanes total = sums_[0] = Lanes::Zero();
    for (int pocket = 0; const SweepPlan::Step& step : plan.Steps) {
      upcoming.Step();
      Lanes own = batch.Reach(pocket), first = batch.Reach(step.ByCard[0].Pocket),
            second = batch.Reach(step.ByCard[1].Pocket);
      if constexpr (kIsCounted) {
        own = own * counts[pocket].Total;
        first = first * counts[pocket].ByCard[0];
        second = second * counts[pocket].ByCard[1];
      }
      sums_[step.Total] = total = total + own;
      sums_[step.ByCard[0].To] = sums_[step.ByCard[0].From] + first;
      sums_[step.ByCard[1].To] = sums_[step.ByCard[1].From] + second;
      ++pocket;
    }
  }

  /// The reach that shares no card with a pocket of the hero, less that of its sibling.
  HWY_INLINE Lanes Facing(const SweepPlan::Sums& slots) const {
    return sums_[slots.Total] - sums_[slots.First] - sums_[slots.Second];
  }

 private:
  Lanes sums_[1 + 3 * kMaxPaddedSize];
};

/// `value(targets, batch, sums)` gives the function from a pocket's reading to its values.
template <class Value>
HWY_INLINE void StoreValues(const LaneTargets& targets, const LeafBatch& batch, const ReachSums& sums,
                            const SweepPlan& plan, Prefetcher& upcoming, Value value) {
  targets.Store([&, value_of = value(targets, batch, sums), readings = plan.Readings.data()](int pocket) HWY_ATTR {
    upcoming.Step();
    return value_of(readings[pocket]);
  });
}

/// Sweeps each batch of the leaves, and writes their values and those of the partners that share their reach.
template <class Value, class PartnerValue>
HWY_INLINE void EvaluateBatches(const Leaves& leaves, const SweepPlan& plan, Value value, PartnerValue partner_value) {
  assert(leaves.Partners.size() <= leaves.Instructions.size() &&
         std::ranges::equal(leaves.Partners, leaves.Instructions.first(leaves.Partners.size()), {},
                            &LeafInstruction::Source, &LeafInstruction::Source));
  Prefetcher upcoming(leaves.Upcoming);
  ReachSums sums;
  for (size_t first = 0; first < leaves.Instructions.size(); first += kBatchSize) {
    const std::span<const LeafInstruction> own = BatchOf(leaves.Instructions, first);
    const LeafBatch batch(leaves.Reach, own);
    plan.StepCounts.empty() ? sums.Sweep<false>(batch, plan, upcoming) : sums.Sweep<true>(batch, plan, upcoming);
    StoreValues(LaneTargets(leaves.Values, own), batch, sums, plan, upcoming, value);
    const std::span<const LeafInstruction> partners = BatchOf(leaves.Partners, first);
    if (!partners.empty())
      StoreValues(LaneTargets(leaves.Values, partners), batch, sums, plan, upcoming, partner_value);
  }
}

/// The value of a fold, for `runouts` runouts.
auto FoldValue(float runouts) {
  return [runouts](const LaneTargets& targets, const LeafBatch& batch, const ReachSums& sums) HWY_ATTR {
    const Lanes payoff = targets.Payoff(&ConfrontationEvs::TieEv) * runouts;
    return [&, payoff](const SweepPlan::Reading& pocket)
               HWY_ATTR { return (sums.Facing(pocket.All) + batch.Reach(pocket.Sibling)) * payoff; };
  };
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
  EvaluateBatches(leaves, plan, FoldValue(runouts), FoldValue(runouts));
}

// With b the reach that a pocket beats, n the reach that does not beat it and a all of it, its value is
// win × b + lose × n + (tie - lose) × a. Its sibling is missing from both n and a.
void EvaluateRiverShowdowns(const Leaves& leaves, const SweepPlan& plan) {
  const auto showdown_value = [](const LaneTargets& targets, const LeafBatch& batch, const ReachSums& sums) HWY_ATTR {
    const Lanes win = targets.Payoff(&ConfrontationEvs::DeltaWinEv);
    const Lanes lose = targets.Payoff(&ConfrontationEvs::DeltaLoseEv);
    const Lanes tie = targets.Payoff(&ConfrontationEvs::TieEv);
    return [&, win, lose, tie](const SweepPlan::Reading& pocket) HWY_ATTR {
      return sums.Facing(pocket.Beaten) * win + sums.Facing(pocket.NotWinning) * lose +
             sums.Facing(pocket.All) * (tie - lose) + batch.Reach(pocket.Sibling) * tie;
    };
  };
  EvaluateBatches(leaves, plan, showdown_value, FoldValue(1));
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
