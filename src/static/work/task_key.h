#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domain/task/compound_task_key.h"
#include "static/work/solver_clarification.h"
#include "static/work/solver_work.h"

namespace quandrel {

/// A key with the work that was made for it. Two are equal only over the very same work object.
struct TaskKey {
  std::shared_ptr<const SolverWork> Work;
  CompoundTaskKey Key;

  const std::optional<quandrel::Session>& Session() const { return Work->Session(); }

  /// A new one at each call.
  std::shared_ptr<SolverClarification> Clarification() const { return SolverClarification::Create(Key, Work); }

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const TaskKey&) const = default;
  BOOST_DESCRIBE_CLASS(TaskKey, (), (Work, Key), (), ())
};

}  // namespace quandrel
