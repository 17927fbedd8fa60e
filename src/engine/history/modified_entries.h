#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quandrel {

class HistoryDescriptor;

/// The entries of a history that have been modified since it was loaded (`State::Modified`), which each entry adds
/// itself to once. They are few beside a history of thousands, and the engine's housekeeping looks at them alone. For
/// any thread.
class ModifiedEntries {
 public:
  /// `place` is where the entry is listed in the history.
  void Add(size_t place, std::shared_ptr<HistoryDescriptor> entry);

  /// In the order in which the history lists them.
  std::vector<std::shared_ptr<HistoryDescriptor>> All() const;

  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<size_t, std::shared_ptr<HistoryDescriptor>>> entries_;  ///< By their places.
};

}  // namespace quandrel
