/*
 * Turns stored regrets into probabilities and describes which pockets are locked. Whatever needs
 * probabilities goes through Probabilities, which runs the same kernel as the solver, while
 * CopyFrom and CopyValuesTo move the stored values as they are. A view owns no memory: it writes
 * through its row pointer even from const methods. Its rows are padded, but the lists that go in
 * and out are dense.
 */
#include "calculator/strategy.h"

#include <algorithm>
#include <numeric>

#include <boost/dynamic_bitset.hpp>

#include "calculator/strategy_kernels.h"
#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

std::string Describe(std::string_view title, int range_size, int children_count, const LockMeta& lock) {
  return ToStringHelper(title)
      .AddNamed("RangeSize", range_size)
      .AddNamed("ChildrenCount", children_count)
      .Add(lock)
      .ToString();
}

}  // namespace

LockMeta LockMeta::Create(boost::dynamic_bitset<> unlocked) {
  // The order matters for a mask without bits, which counts as both all set and none set, and so
  // becomes None. With four pockets, 1111 gives None, 0000 gives Full, and 0110 gives Partial, the
  // only case that keeps the mask.
  if (unlocked.all()) return {};
  if (unlocked.none()) return {LockType::Full};
  return {LockType::Partial, std::make_shared<const boost::dynamic_bitset<>>(std::move(unlocked))};
}

std::string LockMeta::ToString() const {
  std::vector<size_t> free;
  for (size_t pocket = 0; PocketUnlock && pocket < PocketUnlock->size(); ++pocket) {
    if (PocketUnlock->test(pocket)) free.push_back(pocket);
  }
  return RecordText(std::string("LockMeta"))
      .Add("Type", ToStringSafe(Type))
      .Add("PocketUnlock", JoinToString(free, ","))
      .ToString();
}

bool LockMeta::operator==(const LockMeta& other) const {
  // Two masks are compared bit by bit. If either is null the pointers decide, so null equals only
  // null.
  const bool same_pockets =
      PocketUnlock && other.PocketUnlock ? *PocketUnlock == *other.PocketUnlock : PocketUnlock == other.PocketUnlock;
  return Type == other.Type && same_pockets;
}

std::string Strategy::ToString() const { return Describe("Strategy", RangeSize, ChildrenCount, LockMeta); }

void CfrPlusStrategy::CopyFrom(std::span<const float> values) const {
  Preconditions::Equal(values.size(), Size(), "values.Length");
  // With 3 pockets and 2 actions, values 0 to 2 go to the first row and 3 to 5 to the second; any
  // padding between the rows is skipped.
  for (int child = 0; child < children_count_; ++child, values = values.subspan(range_size_)) {
    std::ranges::copy(values.first(range_size_), Row(child).begin());
  }
}

void CfrPlusStrategy::CopyValuesTo(std::span<float> target) const {
  Preconditions::AtLeast(target.size(), Size(), "target.Length");
  auto next = target.begin();
  for (int child = 0; child < children_count_; ++child) next = std::ranges::copy(Row(child), next).out;
}

void CfrPlusStrategy::CopyTo(std::span<float> target) const {
  // The temporary set of probabilities lives until the end of this statement, which is long enough
  // for the view on top of it.
  CfrPlusStrategy(Probabilities().Row(0), range_size_, children_count_, *lock_).CopyValuesTo(target);
}

void CfrPlusStrategy::MultiplyInto(std::span<float> weights, int child) const {
  Preconditions::Equal(weights.size(), range_size_, "target.Length");
  std::ranges::transform(weights, Probabilities()[child], weights.begin(), std::multiplies());
}

std::vector<float> CfrPlusStrategy::GetProbabilities(int pocket) const {
  Preconditions::InRange(pocket, 0, range_size_ - 1, "index");
  const ContentSet rows = Probabilities();
  std::vector<float> probabilities;
  for (int child = 0; child < children_count_; ++child) probabilities.push_back(rows[child][pocket]);
  return probabilities;
}

LocalRanges CfrPlusStrategy::ToLocalRanges() const {
  const ContentSet rows = Probabilities();
  LocalRanges ranges{.IsLocked = lock_->Type != quandrel::LockMeta::LockType::None};
  for (int child = 0; child < children_count_; ++child) ranges.Rows.emplace_back(rows[child]);
  return ranges;
}

ContentSet CfrPlusStrategy::Probabilities() const {
  ContentSet rows(children_count_, range_size_);
  std::vector<int> slots(children_count_);
  std::iota(slots.begin(), slots.end(), 0);
  // Row 0 starts as a reach of 1 for every pocket and is also the first action's target. That
  // works because the kernel reads the source before it stores: regrets of 3 and 1 leave 0.75 in
  // row 0 and 0.25 in row 1.
  std::ranges::fill(rows[0], 1.0f);
  ApplyProbabilities({rows_, PaddedSize(range_size_)}, 0, slots, /*kept=*/0, rows);
  return rows;
}

std::string CfrPlusStrategy::ToString() const {
  return Describe("CfrPlusStrategy", range_size_, children_count_, *lock_);
}

std::string CfrPlusStrategy::ToStringMultilined(std::string_view indent) const {
  std::string text;
  for (const LocalRange& row : ToLocalRanges().Rows) {
    text.append(indent).append(ToStringSafe(std::vector<float>(row.begin(), row.end()))).push_back('\n');
  }
  return text;
}

}  // namespace quandrel
