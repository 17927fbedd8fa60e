#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "utilities/function_ref.h"

namespace quandrel {

/// The number of processors this process may use, read once.
int ProcessorCount();

/// Runs computation on at most a fixed number of threads, in the order in which it was given. The threads start when
/// there is work for them. Work that waits for a file, the network, a sleep or a pause belongs in a flow instead.
class Scheduler {
  class Pool;
  struct Batch;

 public:
  /// An action given to `Run`. Dropping the handle leaves the action running.
  class StartedTask {
   public:
    /// Waits for the action and raises its failure. A worker runs the action itself if that has not begun.
    void Wait() const;

   private:
    friend Scheduler;
    StartedTask(std::shared_ptr<Pool> pool, std::shared_ptr<Batch> batch)
        : pool_(std::move(pool)), batch_(std::move(batch)) {}

    std::shared_ptr<Pool> pool_;
    std::shared_ptr<Batch> batch_;
  };

  explicit Scheduler(int max_workers);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Lets the workers finish what is queued, and waits for them unless it runs on one of them.
  ~Scheduler();

  /// Calls `child(0)` to `child(count - 1)`, handing the indexes out in ascending order, and allocates nothing. After
  /// a failure no further child starts; once the started ones have ended, the failure of the lowest index is raised.
  /// A worker runs its own children and their descendants while it waits, so calls nest at any limit. Any other thread
  /// only waits.
  void ForkJoin(size_t count, FunctionRef<void(size_t)> child);

  /// Queues the action, which must co-own what it touches.
  StartedTask Run(std::function<void()> action);

  int MaximumConcurrencyLevel() const;

  /// Whether the calling thread is one of the workers.
  bool IsCurrent() const;

 private:
  std::shared_ptr<Pool> pool_;
};

}  // namespace quandrel
