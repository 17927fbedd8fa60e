#include "utilities/concurrency/qd_task.h"

#include "utilities/text/to_string.h"

namespace quandrel {

Scheduler& QdTask::GetScheduler() const {
  const int limit = Limit().Limit;
  const std::lock_guard lock(mutex_);
  // If nested work followed a changing limit, the workers of two schedulers could end up waiting for each other.
  for (auto& [workers, scheduler] : schedulers_) {
    if (scheduler.IsCurrent()) return scheduler;
  }
  const int workers = limit == 0 ? ProcessorCount() : limit;
  return schedulers_.try_emplace(workers, workers).first->second;
}

std::string QdTask::ToString() const {
  ToStringHelper text("QdTask");
  if (const ThreadLimit limit = Limit(); limit.Limit != 0) text.Add(limit);
  return text.ToString();
}

}  // namespace quandrel
