#pragma once

#include <atomic>
#include <memory>

#include "utilities/concurrency/thread_limit.h"

namespace quandrel {

class QdTask;

/// Makes the engine's task runners, and switches them all between the settings' thread limit and the performance mode,
/// which has none. Any thread may use it.
class QdTaskProvider {
 public:
  explicit QdTaskProvider(ThreadLimit limit) : limit_(limit) {}

  bool IsPerformanceMode() const { return *is_performance_mode_; }

  /// Returns whether the mode changed.
  bool SetPerformanceMode(bool on) { return is_performance_mode_->exchange(on) != on; }

  ThreadLimit CurrentThreadLimit() const { return IsPerformanceMode() ? ThreadLimit{} : limit_; }

  /// The runner follows later changes of the mode, and may outlive the provider.
  std::shared_ptr<const QdTask> CreateQdTask() const;

 private:
  ThreadLimit limit_;
  std::shared_ptr<std::atomic<bool>> is_performance_mode_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quandrel
