#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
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

/// Sees for certain that a save has begun, which polls can miss, as it may last only milliseconds: a save first writes
/// a file of its own in the storage folder or below, where nothing else writes.
class SaveWatch {
 public:
  explicit SaveWatch(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    Watch(folder, /*is_new=*/false);
  }
  ~SaveWatch() { close(watches_); }
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  /// Waits until a file has been made since this was created, and raises after minutes.
  void Await() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!is_seen_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{.fd = watches_, .events = POLLIN};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
        throw InvalidOperationException("No save began");
      }
      ReadEvents();
    }
  }

 private:
  /// A new folder may have been written in before it was watched.
  void Watch(const std::filesystem::path& folder, bool is_new) {
    const int watch = inotify_add_watch(watches_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch < 0) throw InvalidOperationException("Cannot watch " + folder.string());
    folders_.resize(std::max<size_t>(folders_.size(), watch + 1));
    folders_[watch] = folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_directory()) {
        Watch(entry.path(), is_new);
      } else {
        is_seen_ = is_seen_ || is_new;
      }
    }
  }

  void ReadEvents() {
    alignas(inotify_event) std::array<char, 4096> events{};
    const ssize_t length = read(watches_, events.data(), events.size());
    for (ssize_t offset = 0; offset < length;) {
      const auto& event = *reinterpret_cast<const inotify_event*>(events.data() + offset);
      if ((event.mask & (IN_CREATE | IN_MOVED_TO)) == 0) {
        // The watch itself has gone or overflowed.
      } else if ((event.mask & IN_ISDIR) == 0) {
        is_seen_ = true;
      } else {
        Watch(folders_.at(event.wd) / event.name, /*is_new=*/true);
      }
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }

  const int watches_ = inotify_init1(IN_CLOEXEC);
  std::vector<std::filesystem::path> folders_;  ///< By watch.
  bool is_seen_ = false;
};

}  // namespace quandrel::harness
