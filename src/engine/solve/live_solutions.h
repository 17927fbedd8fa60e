#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "domain/task/compound_task_key.h"
#include "engine/history/solution_descriptor.h"

namespace quandrel {

/// What is remembered of a failed solution after its removal.
struct HistoryStatusWithMeta {
  HistoryStatus Status = HistoryStatus::Failed;
  std::optional<quandrel::ErrorReport> ErrorReport;
};

/// The few solutions that a session has in memory, at most one for each normalised key. For any thread.
class LiveSolutions {
 public:
  using Solution = std::shared_ptr<SolutionDescriptor>;
  using Key = std::shared_ptr<const CompoundTaskKey>;

  struct Item {
    LiveSolutions::Key Key;
    LiveSolutions::Solution Solution;
  };

  /// Null for an absent or unknown key.
  Solution Find(const std::optional<CompoundTaskKey>& key) const;

  /// In the order in which they were added.
  std::vector<Item> All() const;

  /// The key's solution. That becomes `candidate` if there is none, or only one that failed or was cancelled. After
  /// `Dispose`, it disposes `candidate` too and raises a cancellation.
  Solution GetOrAdd(const CompoundTaskKey& key, const Solution& candidate);

  /// Takes the solution out without disposing it, and returns its key; null when it was not there. `failure` is
  /// remembered until the key is wanted again.
  Key Remove(const Solution& solution, const std::optional<HistoryStatusWithMeta>& failure = std::nullopt);

  std::optional<HistoryStatusWithMeta> FindFailure(const CompoundTaskKey& key) const;
  void ForgetFailure(const CompoundTaskKey& key);

  /// Disposes and forgets all solutions.
  void Dispose();

 private:
  mutable std::mutex mutex_;
  std::vector<Item> items_;
  std::unordered_map<CompoundTaskKey, HistoryStatusWithMeta, boost::hash<CompoundTaskKey>> failures_;
  bool disposed_ = false;
};

}  // namespace quandrel
