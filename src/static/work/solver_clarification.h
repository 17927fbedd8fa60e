#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/compound_task_key.h"

namespace quandrel {

class SolverWork;

/// The parts of a key that steer the solver rather than shape the game: its target, its locks and the solution that it
/// starts inside. They may be replaced while other threads read them; a reader sees all of the old ones or all of the
/// new.
class SolverClarification {
 public:
  /// Raises `ArgumentException` for a target that is neither a number nor a number followed by "%".
  static std::shared_ptr<SolverClarification> Create(const CompoundTaskKey& key,
                                                     std::shared_ptr<const SolverWork> work);

  /// For the work's own task, without locks.
  static std::shared_ptr<SolverClarification> CreateForTarget(std::shared_ptr<const SolverWork> work,
                                                              std::optional<std::string> target);

  SolverClarification(const CompoundTaskKey& key, std::shared_ptr<const SolverWork> work);

  const std::shared_ptr<const SolverWork>& Work() const { return work_; }

  /// In the key's order, duplicates included.
  std::vector<LockEntry> Locks() const { return *Read().Locks; }

  /// The entry whose solution a solve of a subtree starts inside, if the key names one.
  std::optional<Guid> SourceId() const { return Read().SourceId; }

  /// Whether the solve simply runs to its target.
  bool Pure() const { return Read().Pure; }

  /// At most one of the two is set. The relative one is a fraction of the exploitability's scale.
  std::optional<double> TargetExploitability() const { return Read().Target; }
  std::optional<double> TargetExploitabilityRelative() const { return Read().RelativeTarget; }

  /// "0.35" or "2.5%".
  std::optional<std::string> TargetExploitabilityText() const;

  /// Never without a target.
  bool IsTargetReached(double exploitability, double scale) const;

  void SetLocks(std::vector<LockEntry> locks);

  /// Takes all but the work from `other`.
  void Assign(const SolverClarification& other);

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  struct State {
    std::shared_ptr<const std::vector<LockEntry>> Locks;
    bool Pure = false;
    std::optional<double> Target;
    std::optional<double> RelativeTarget;
    std::optional<Guid> SourceId;
  };

  State Read() const;

  const std::shared_ptr<const SolverWork> work_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace quandrel
