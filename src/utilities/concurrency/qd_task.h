#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "utilities/concurrency/scheduler.h"
#include "utilities/concurrency/thread_limit.h"
#include "utilities/function_ref.h"

namespace quandrel {

/// The task runner of a solve: it sends work to the scheduler of the thread limit in force at that moment. Work that
/// has begun stays on its scheduler, with all that it forks. Any thread may use a runner.
class QdTask {
 public:
  /// Without a limit there is a worker for each processor.
  explicit QdTask(ThreadLimit limit = {}) : QdTask([limit] { return limit; }) {}

  /// `limit_provider` is called from many threads at once.
  explicit QdTask(std::function<ThreadLimit()> limit_provider) : limit_provider_(std::move(limit_provider)) {}

  /// See `Scheduler::ForkJoin`.
  void ForkJoin(size_t count, FunctionRef<void(size_t)> child) const { GetScheduler().ForkJoin(count, child); }

  /// See `Scheduler::Run`.
  Scheduler::StartedTask Run(std::function<void()> action) const { return GetScheduler().Run(std::move(action)); }

  /// The most children that a `ForkJoin` from this thread would now run at once.
  int Concurrency() const { return GetScheduler().MaximumConcurrencyLevel(); }

  ThreadLimit Limit() const { return limit_provider_(); }

  std::string ToString() const;

 private:
  Scheduler& GetScheduler() const;

  std::function<ThreadLimit()> limit_provider_;
  mutable std::mutex mutex_;
  mutable std::map<int, Scheduler> schedulers_;  ///< By their number of workers.
};

}  // namespace quandrel
