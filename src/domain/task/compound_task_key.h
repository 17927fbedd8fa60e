#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/lock_entry.h"
#include "domain/task/solver_task.h"
#include "utilities/guid.h"

namespace quandrel {

struct CompoundTaskKeyDto;
struct QuandrelSettings;
class SolverTaskContainer;
struct SolverTaskContext;

/// Everything that tells one solve from another. A copy is deep, and may be changed freely.
struct CompoundTaskKey {
  std::optional<SolverTask> Task;
  std::vector<LockEntry> Locks;
  std::shared_ptr<const SolverTaskContainer> Container;  ///< Null when the key has no context.
  std::optional<std::string> TargetExploitability;       ///< As the user wrote it, such as "1%".
  std::optional<bool> TreeEnhancer;
  std::optional<bool> Pure;

  /// The entry inside whose solution a key with roots solves its subtree again. The line of solutions decides what the
  /// subtree starts from, so two such keys with the same locks are different solves when they edit different entries.
  std::optional<Guid> SourceId;

  /// The record that the key was read from, if any. It takes no part in equality, hash or text.
  std::shared_ptr<const CompoundTaskKeyDto> Source;

  /// Converts strictly, without validating.
  static CompoundTaskKey FromDto(CompoundTaskKeyDto dto);

  /// Exactly the record that the key was read from, as long as no member has changed since; else a new one.
  CompoundTaskKeyDto ToDto() const;

  /// `first` with its gaps filled from `second`, by the rules of `CompoundTaskKeyDto::MergeWith`.
  static CompoundTaskKey Merge(const CompoundTaskKey& first, const std::optional<CompoundTaskKey>& second);

  /// Raises `PreconditionException` unless the table agrees with the task, the task is valid and its flop is a flop.
  void Validate(const QuandrelSettings& settings) const;

  /// The container's members; all absent without one. `SolverTaskContainer::NullIfEmpty` is the way back.
  SolverTaskContext Context() const;

  /// A solve that is not pure, or that has a control, ignores its target.
  bool HasTargetExploitability() const;
  bool HasNoLocks() const { return Locks.empty(); }

  /// The key of the solve that a locked one starts from: it has neither its locks, nor its roots, nor their source.
  CompoundTaskKey WithoutLocks() const;

  /// A copy that has forgotten its source record.
  CompoundTaskKey DeepClone() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const CompoundTaskKey& other) const;
};

/// Over the task and the target only. `boost::hash<CompoundTaskKey>` finds it.
size_t hash_value(const CompoundTaskKey& key);

}  // namespace quandrel
