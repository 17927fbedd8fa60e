#pragma once

#include <span>

namespace quandrel {

/// Starts to fetch a small array into the cache. Always inlined: GCC drops calls of a function that only prefetches.
template <class Items>
[[gnu::always_inline]] inline void Prefetch(const Items& items) {
  constexpr size_t kCacheLine = 64;
  const auto bytes = std::as_bytes(std::span(items));
  for (size_t i = 0; i < bytes.size(); i += kCacheLine) __builtin_prefetch(&bytes[i], 0, 2);
}

}  // namespace quandrel
