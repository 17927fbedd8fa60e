#include "utilities/concurrency/scheduler.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/intrusive/list.hpp>

#include "utilities/concurrency/wake_signal.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

struct ChildFailure {
  size_t Index = SIZE_MAX;
  std::exception_ptr Exception;
};

}  // namespace

/// The children of one fork. It is open, that is linked into its pool's queue, until all of them are handed out.
/// `Next` is shared without a lock; the pool's mutex guards the members after it.
struct Scheduler::Batch : boost::intrusive::list_base_hook<> {
  Batch(size_t count, FunctionRef<void(size_t)> child, Batch* parent) : Count(count), Child(child), Parent(parent) {}

  bool IsDone() const { return !is_linked() && Runners == 0; }
  bool IsWithin(const Batch& root) const { return this == &root || (Parent && Parent->IsWithin(root)); }

  /// Runs children until none is left to start.
  ChildFailure RunChildren() {
    for (size_t index; (index = Next.fetch_add(1, std::memory_order_relaxed)) < Count;) {
      try {
        Child(index);
      } catch (...) {
        Next.store(Count, std::memory_order_relaxed);
        return {index, std::current_exception()};
      }
    }
    return {};
  }

  const size_t Count;
  const FunctionRef<void(size_t)> Child;
  Batch* const Parent;  ///< The batch of the child that waits for this one.
  std::atomic<size_t> Next = 0;

  int Runners = 0;
  bool HasHelpingWaiter = false;
  WakeSignal Changed;  ///< It is done, or a descendant has opened for its waiter.
  ChildFailure Failure;
  std::shared_ptr<Batch> Self;  ///< Keeps a batch that nobody has to wait for alive until it is done.
};

/// The queue and its workers, who co-own it.
class Scheduler::Pool : public std::enable_shared_from_this<Pool> {
 public:
  explicit Pool(size_t max_workers) : max_workers_(max_workers) {}

  size_t MaxWorkers() const { return max_workers_; }
  bool IsCurrent() const { return current_pool_ == this; }

  void ForkJoin(size_t count, FunctionRef<void(size_t)> child) {
    Batch batch(count, child, IsCurrent() ? current_batch_ : nullptr);
    Lock lock(mutex_);
    Open(batch);
    Join(batch, lock);
  }

  void Start(const std::shared_ptr<Batch>& batch) {
    const Lock lock(mutex_);
    Open(*batch);
    batch->Self = batch;
  }

  void Join(Batch& batch) {
    Lock lock(mutex_);
    Join(batch, lock);
  }

  /// The workers end once the queue is empty. The caller takes over their threads.
  std::vector<std::thread> Stop() {
    const Lock lock(mutex_);
    stopping_ = true;
    work_.NotifyAll();
    return std::move(workers_);
  }

 private:
  using Lock = std::unique_lock<std::mutex>;

  size_t DemandOf(const Batch& batch) const { return std::min(batch.Count, max_workers_); }

  void Open(Batch& batch) {
    StartWorkers(std::min(demand_ + DemandOf(batch), max_workers_));
    demand_ += DemandOf(batch);
    open_.push_back(batch);
    work_.Notify(batch.Parent ? batch.Count - 1 : batch.Count);
    for (Batch* ancestor = batch.Parent; ancestor; ancestor = ancestor->Parent) {
      if (ancestor->HasHelpingWaiter) ancestor->Changed.NotifyAll();
    }
  }

  void StartWorkers(size_t wanted) {
    try {
      while (!stopping_ && workers_.size() < wanted) workers_.emplace_back(&Pool::Serve, shared_from_this());
    } catch (const std::system_error&) {
      if (workers_.empty()) throw;  // Fewer workers are only slower.
    }
  }

  void Serve() {
    std::fesetenv(FE_DFL_ENV);  // A thread inherits the mode of its creator, which may be any thread of the host.
    current_pool_ = this;
    Lock lock(mutex_);
    while (!stopping_ || !open_.empty()) open_.empty() ? work_.SpinThenSleep(lock) : WorkOn(open_.front(), lock);
  }

  void Join(Batch& batch, Lock& lock) {
    while (!batch.IsDone()) IsCurrent() ? Help(batch, lock) : batch.Changed.Sleep(lock);
    if (batch.Failure.Exception) std::rethrow_exception(batch.Failure.Exception);
  }

  // A waiter takes only work that it is waiting for: anything else could outlast that work, or need a lock it holds.
  void Help(Batch& awaited, Lock& lock) {
    awaited.HasHelpingWaiter = true;
    const auto own = std::ranges::find_if(open_, [&](const Batch& batch) { return batch.IsWithin(awaited); });
    own == open_.end() ? awaited.Changed.SpinThenSleep(lock) : WorkOn(*own, lock);
  }

  void WorkOn(Batch& batch, Lock& lock) {
    ++batch.Runners;
    lock.unlock();
    Batch* const outer = std::exchange(current_batch_, &batch);
    ChildFailure failure = batch.RunChildren();
    current_batch_ = outer;
    lock.lock();

    if (failure.Index < batch.Failure.Index) batch.Failure = std::move(failure);
    if (batch.is_linked()) open_.erase(open_.iterator_to(batch));
    if (--batch.Runners > 0) return;
    demand_ -= DemandOf(batch);
    batch.Changed.NotifyAll();
    const std::shared_ptr<Batch> last_use = std::move(batch.Self);
  }

  static inline thread_local const Pool* current_pool_ = nullptr;
  static inline thread_local Batch* current_batch_ = nullptr;

  const size_t max_workers_;
  std::mutex mutex_;
  boost::intrusive::list<Batch> open_;  ///< Oldest first, so an idle worker takes the coarsest work.
  size_t demand_ = 0;                   ///< The workers that the unfinished batches could keep busy.
  WakeSignal work_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

int ProcessorCount() {
  static const int count = [] {
    cpu_set_t allowed;
    if (sched_getaffinity(getpid(), sizeof(allowed), &allowed) == 0) return CPU_COUNT(&allowed);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return count;
}

Scheduler::Scheduler(int max_workers)
    : pool_(std::make_shared<Pool>(Preconditions::Positive(max_workers, "maxDegreeOfParallelism"))) {}

Scheduler::~Scheduler() {
  // A worker cannot wait for itself, nor for another that may be waiting for it.
  for (std::thread& worker : pool_->Stop()) IsCurrent() ? worker.detach() : worker.join();
}

void Scheduler::ForkJoin(size_t count, FunctionRef<void(size_t)> child) {
  if (IsCurrent() && (count == 1 || pool_->MaxWorkers() == 1)) {
    for (size_t index = 0; index < count; ++index) child(index);
  } else if (count > 0) {
    pool_->ForkJoin(count, child);
  }
}

Scheduler::StartedTask Scheduler::Run(std::function<void()> action) {
  if (!action) throw ArgumentException("There is no action to run.");
  struct Job {
    explicit Job(std::function<void()> action) : Action(std::move(action)) {}
    // What the action owns goes here, outside the pool's mutex: it may be the scheduler itself.
    void operator()(size_t) { std::exchange(Action, nullptr)(); }

    std::function<void()> Action;
    Batch Single{1, *this, nullptr};
  };
  const auto job = std::make_shared<Job>(std::move(action));
  StartedTask task(pool_, std::shared_ptr<Batch>(job, &job->Single));
  task.pool_->Start(task.batch_);
  return task;
}

void Scheduler::StartedTask::Wait() const { pool_->Join(*batch_); }

int Scheduler::MaximumConcurrencyLevel() const { return static_cast<int>(pool_->MaxWorkers()); }

bool Scheduler::IsCurrent() const { return pool_->IsCurrent(); }

}  // namespace quandrel
