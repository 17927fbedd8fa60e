#pragma once

#include "domain/history/history_status.h"

namespace quandrel {

/// Being prepared, solved or saved.
constexpr bool IsBusy(HistoryStatus status) {
  return HistoryStatus::Preparation <= status && status <= HistoryStatus::Saving;
}

/// Being prepared, solved, saved or read back, or waiting in the queue: the entry may still come to have a solution
/// on disk, or to be shown from one.
constexpr bool IsUnderWay(HistoryStatus status) {
  return IsBusy(status) || status == HistoryStatus::Loading || status == HistoryStatus::Enqueued;
}

/// There are strategies and values to read.
constexpr bool IsReadable(HistoryStatus status) {
  return HistoryStatus::Ready <= status && status <= HistoryStatus::Finished;
}

/// Solved to its target, whether it is in memory, on disk or on its way between them.
constexpr bool IsSolved(HistoryStatus status) {
  return (HistoryStatus::Saving <= status && status <= HistoryStatus::Finished) || status == HistoryStatus::File;
}

/// Ended without a result.
constexpr bool IsDead(HistoryStatus status) {
  return status == HistoryStatus::Cancelled || status == HistoryStatus::Failed;
}

}  // namespace quandrel
