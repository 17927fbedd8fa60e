/*
 * Generates subsets as bit masks by recursion and keeps each list in a cache for the whole
 * process, from which the combination types take views.
 */
#include "utilities/bits/combinations.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

/// Appends every way to add `k` positions below `n` above those of `chosen`.
void AppendMasks(uint64_t chosen, int n, int k, std::vector<uint64_t>& masks) {
  if (k == 0) return masks.push_back(chosen);
  // Starting above the highest chosen bit yields each subset once, and the bound stops where too
  // few positions remain: for `n` 4 and `k` 2 the first position goes up to 2.
  for (int position = std::bit_width(chosen); position + k <= n; ++position) {
    AppendMasks(chosen | uint64_t{1} << position, n, k - 1, masks);
  }
}

struct MaskCache {
  std::mutex Mutex;
  std::map<std::pair<int, int>, std::vector<uint64_t>> Lists;
};

}  // namespace

std::span<const uint64_t> GenerateMasks(int n, int k) {
  QD_GUARD(InRange, n, 0, 64);
  QD_GUARD(NonNegative, k);
  // Never destroyed, so spans stay valid during shutdown. Adding to a map does not move its other
  // lists.
  static auto& cache = *new MaskCache;
  const std::lock_guard lock(cache.Mutex);
  if (const auto known = cache.Lists.find({n, k}); known != cache.Lists.end()) return known->second;
  std::vector<uint64_t> masks;
  // When `k` exceeds a positive `n`, the list is empty.
  AppendMasks(0, n, n == 0 ? 0 : k, masks);
  return cache.Lists[{n, k}] = std::move(masks);
}

int64_t Factorial(int n) {
  uint64_t product = 1;
  // Unsigned, because signed overflow would be undefined.
  for (; n > 1; --n) product *= n;
  return static_cast<int64_t>(product);
}

std::string SkipMask::ToString() const {
  return ToStringHelper("SkipMask").AddNamed("Skip", JoinToString(BitIndices(Skip), ",")).ToString();
}

Combinations::Combinations(int n, int k)
    : n_(QD_GUARD(Positive, n)), k_(QD_GUARD(Positive, k)), items_(GenerateMasks(n, k)) {}

std::string Combinations::ToString() const { return fmt::format("Combinations{{({}, {}) = {}}}", n_, k_, size()); }

std::string SkippedCombinations::ToString() const {
  return ToStringHelper("SkippedCombinations").Add(Combinations).Add(Skip).ToString();
}

}  // namespace quandrel
