#pragma once

#include <mutex>
#include <optional>

#include "engine/history/history_descriptor.h"

namespace quandrel {

/// Lets a session choose bet sizes for one entry at a time. A newer run displaces an older one, which goes back into
/// the queue. For any thread.
class PreparationSlot {
 public:
  /// Runs `build` once the build before it has ended; that one is interrupted unless it is for the same entry. If a
  /// newer run of another entry has had the slot, it disposes the entry and raises a cancellation instead.
  void Run(const HistoryRun& run, FunctionRef<void()> build);

  /// Ends an older run's build for another entry in the same way, without taking the slot.
  void Reset(const HistoryRun& run);

 private:
  struct Claim {
    HistoryRun Run;
    Completion<> Ended;
  };

  static void Displace(const Claim& claim, const HistoryRun& by);

  std::mutex mutex_;
  std::optional<Claim> claim_;
};

}  // namespace quandrel
