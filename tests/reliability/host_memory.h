#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness/host.h"
#include "support/sanitizers.h"

namespace quandrel::harness {

/// Under the sanitizers freed memory is held back on purpose, so there the resident memory tells nothing.
constexpr bool kResidentMemoryCounts = !kIsSanitized;

constexpr auto kMemoryPatience = std::chrono::minutes(1);

/// Waits until the host's status meets the condition, and gives it. A failure shows the last status.
template <class Condition>
ProcessStatus AwaitStatus(const Host& host, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kMemoryPatience;
  while (true) {
    const ProcessStatus status = host.Status();
    if (condition(status)) return status;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "Gave up on the host at " << ToStringSafe(status);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

/// Waits until the host has given back most of what it has taken over `base`, and no more threads run than then.
/// `taken` is a status that it had meanwhile.
inline void AwaitGivenBack(const Host& host, const ProcessStatus& base, const ProcessStatus& taken) {
  const uint64_t growth = taken.ResidentBytes > base.ResidentBytes ? taken.ResidentBytes - base.ResidentBytes : 0;
  // A quarter, and some pages that the allocator keeps at hand.
  const uint64_t allowed = base.ResidentBytes + growth / 4 + (16 << 20);
  AwaitStatus(host, [&](const ProcessStatus& now) {
    return now.Threads <= base.Threads && (!kResidentMemoryCounts || now.ResidentBytes <= allowed);
  });
}

}  // namespace quandrel::harness
