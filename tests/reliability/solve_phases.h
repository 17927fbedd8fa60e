#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "harness/player.h"
#include "support/spots.h"

namespace quandrel::harness {

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

/// A spot of everyday ranges, which is made, solved and saved in a few seconds, each step taking a while. The thread
/// sanitizer slows every step down so much that a smaller spot does.
inline CompoundTaskKeyDto MediumKey(const std::string& target) {
  const Spot spot = ReferenceSpot(kUnderThreadSanitizer ? "monotone-two-sizes" : "rainbow");
  CompoundTaskKeyDto key = FromJson<CompoundTaskKeyDto>(spot.Key);
  key.TargetExploitability = target;
  return key;
}

/// A key to catch a solve at `phase`: MediumKey, but for the building of the static data, which a quick machine ends
/// in a fraction of a second. Both players then hold every hand, which draws that out to seconds.
inline CompoundTaskKeyDto KeyToCatchAt(const std::string& phase, const std::string& target) {
  CompoundTaskKeyDto key = MediumKey(target);
  if (phase == "Initializing") key.Task->OOPRange = key.Task->IPRange = "22+,Ax,Kx,Qx,Jx,Tx,9x,8x,7x,6x,5x,4x,3x";
  return key;
}

/// The steps of a solve as `historyStatus` names them, in their order. The static data is built while it is
/// initializing.
inline const std::vector<std::string> kPhases{"Initializing", "Running", "Finalizing", "Saving", "Finished"};

/// Waits until the solve is at `phase` and the condition holds, and raises if the solve went past it unseen.
template <class Condition>
void AwaitPhase(const Player& player, const Guid& id, const std::string& phase, Condition condition) {
  const auto rank = [](const std::optional<std::string>& status) {
    return std::ranges::find(kPhases, status.value_or("")) - kPhases.begin();
  };
  player.Await(id, [&](const HistoryRecordDto& entry) {
    if (rank(entry.HistoryStatus) > rank(phase)) throw InvalidOperationException("Missed " + phase);
    return entry.HistoryStatus == phase && condition();
  });
}

}  // namespace quandrel::harness
