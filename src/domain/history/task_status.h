#pragma once

#include <chrono>
#include <future>
#include <optional>

#include "domain/history/history_status.h"

namespace quandrel {

/// What a step of an entry's work means for its status: `while_running` until it ends, then the status of its failure.
/// None for a step that succeeded or was never started. Never waits.
template <class T>
std::optional<HistoryStatus> StatusOfTask(const std::shared_future<T>& task, HistoryStatus while_running) {
  if (!task.valid()) return std::nullopt;
  if (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return while_running;
  try {
    task.get();
    return std::nullopt;
  } catch (...) {
    return StatusOfException(std::current_exception());
  }
}

}  // namespace quandrel
