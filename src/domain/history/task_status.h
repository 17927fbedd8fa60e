#pragma once

#include <optional>

#include "domain/history/history_status.h"
#include "utilities/concurrency/completion.h"

namespace quandrel {

/// What a step of an entry's work means for its status: `while_running` until it ends, then the status of its failure.
/// None for a step that succeeded. Never waits.
template <class T>
std::optional<HistoryStatus> StatusOfTask(const Completion<T>& task, HistoryStatus while_running) {
  if (!task.IsCompleted()) return while_running;
  if (const std::exception_ptr failure = task.Exception()) return StatusOfException(failure);
  return std::nullopt;
}

/// None also for a step that was never started.
template <class T>
std::optional<HistoryStatus> StatusOfTask(const std::optional<Completion<T>>& task, HistoryStatus while_running) {
  return task ? StatusOfTask(*task, while_running) : std::nullopt;
}

}  // namespace quandrel
