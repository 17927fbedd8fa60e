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
constexpr int kCardGroups = 52;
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

  /// Writes `value_of(pocket)` for each of the hero's pockets, and zero into the padding.
  template <class ValueOf>
  HWY_INLINE void Store(ValueOf value_of) const {
    for (int first = 0; first < PaddedSize(hero_size_); first += kLanes) {
      Vector square[kLanes];
#pragma GCC unroll 16
      for (int i = 0; i < kLanes; ++i) square[i] = first + i < hero_size_ ? value_of(first + i) : hn::Zero(kTag);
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

/// The reach of the villain's first pockets: in all, and by the cards that they hold.
template <bool kIsCounted>
class ReachSums {
 public:
  HWY_INLINE ReachSums(const LeafBatch& batch, std::span<const PocketCards> villain, Vector (&by_card)[kCardGroups])
      : batch_(batch), villain_(villain.data()), by_card_(by_card) {
    for (Vector& sum : by_card) sum = hn::Zero(kTag);
  }

  HWY_INLINE void ExtendTo(int end) {
    for (; next_ < end; ++next_) {
      const PocketCards cards = villain_[next_];
      const Vector reach = batch_.Reach(next_);
      total_ += Times(reach, cards.Weight);
      by_card_[cards.FirstGroup] += Times(reach, cards.FirstCount);
      by_card_[cards.SecondGroup] += Times(reach, cards.SecondCount);
    }
  }

  /// The part that shares no card with the hero's pocket, less its sibling, which is taken away twice.
  HWY_INLINE Vector Facing(PocketCards hero) const {
    return total_ - by_card_[hero.FirstGroup] - by_card_[hero.SecondGroup];
  }

 private:
  static HWY_INLINE Vector Times(Vector reach, uint8_t count) {
    return kIsCounted ? reach * hn::Set(kTag, count) : reach;
  }

  const LeafBatch& batch_;
  const PocketCards* villain_;
  Vector* by_card_;  // Outside the object, so that the rest can stay in registers.
  Vector total_ = hn::Zero(kTag);
  int next_ = 0;
};

template <bool kIsCounted>
void EvaluateFoldBatch(const LeafBatch& batch, const CardRemoval& cards, float runouts) {
  Vector by_card[kCardGroups];
  ReachSums<kIsCounted> sums(batch, cards.Villain, by_card);
  sums.ExtendTo(static_cast<int>(cards.Villain.size()));

  const Vector payoff = batch.Payoff(&ConfrontationEvs::TieEv) * hn::Set(kTag, runouts);
  batch.Store([&, hero = cards.Hero.data()](int pocket)
                  HWY_ATTR { return (sums.Facing(hero[pocket]) + batch.Reach(hero[pocket].Sibling)) * payoff; });
}

// With b the reach that a pocket beats, n the reach that does not beat it and a all of it, the value is
// win × b + lose × n + (tie - lose) × a. The three are prefixes of the villain's list, so one sweep finds them.
template <bool kIsCounted>
void EvaluateShowdownBatch(const LeafBatch& batch, const CardRemoval& cards, const Power* powers) {
  const Vector win = batch.Payoff(&ConfrontationEvs::DeltaWinEv);
  const Vector lose = batch.Payoff(&ConfrontationEvs::DeltaLoseEv);
  const Vector tie = batch.Payoff(&ConfrontationEvs::TieEv);
  const PocketCards* hero = cards.Hero.data();
  const int hero_size = static_cast<int>(cards.Hero.size());

  Vector by_card[kCardGroups], gains[kMaxPaddedSize];
  ReachSums<kIsCounted> sums(batch, cards.Villain, by_card);
  for (int first = 0, end = 0; first < hero_size;) {
    const Power power = powers[first];
    sums.ExtendTo(power.Win);
    for (; end < hero_size && powers[end] == power; ++end) gains[end] = sums.Facing(hero[end]) * win;
    sums.ExtendTo(power.Tie);
    for (; first < end; ++first) gains[first] += sums.Facing(hero[first]) * lose;
  }
  sums.ExtendTo(static_cast<int>(cards.Villain.size()));

  const Vector loss = tie - lose;
  batch.Store([&](int pocket) HWY_ATTR {
    return gains[pocket] + sums.Facing(hero[pocket]) * loss + batch.Reach(hero[pocket].Sibling) * tie;
  });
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

void EvaluateFolds(const Leaves& leaves, const CardRemoval& cards, float runouts) {
  const auto evaluate = cards.IsCounted ? EvaluateFoldBatch<true> : EvaluateFoldBatch<false>;
  for (size_t first = 0; first < leaves.Instructions.size(); first += kLanes) {
    evaluate(LeafBatch(leaves, first), cards, runouts);
  }
}

void EvaluateRiverShowdowns(const Leaves& leaves, const CardRemoval& cards, std::span<const Power> powers) {
  const auto evaluate = cards.IsCounted ? EvaluateShowdownBatch<true> : EvaluateShowdownBatch<false>;
  for (size_t first = 0; first < leaves.Instructions.size(); first += kLanes) {
    evaluate(LeafBatch(leaves, first), cards, powers.data());
  }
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

void EvaluateFolds(const Leaves& leaves, const CardRemoval& cards, float runouts) {
  HWY_DYNAMIC_DISPATCH(EvaluateFolds)(leaves, cards, runouts);
}

void EvaluateRiverShowdowns(const Leaves& leaves, const CardRemoval& cards, std::span<const Power> powers) {
  HWY_DYNAMIC_DISPATCH(EvaluateRiverShowdowns)(leaves, cards, powers);
}

void AddMatrixProducts(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff) {
  HWY_DYNAMIC_DISPATCH(AddMatrixProducts)(leaves, matrix, payoff);
}

}  // namespace quandrel
#endif
