#pragma once

#include <list>
#include <memory>
#include <mutex>

#include "utilities/concurrency/completion.h"

namespace quandrel {

/// Lets one flow at a time start and remove solutions, in the order in which they asked. Unlike a mutex, it may be held
/// across waits, the wait for it can be cancelled, and a place in line can pass to another thread.
class QueueLock {
  struct Line {
    std::mutex Mutex;
    std::list<Completion<>> Places;
  };

 public:
  /// A place in line, given up on destruction.
  class Turn {
   public:
    explicit Turn(const QueueLock& lock) : line_(lock.line_) {
      const std::lock_guard guard(line_->Mutex);
      place_ = line_->Places.insert(line_->Places.end(), come_);
      line_->Places.front().TrySetResult();
    }

    ~Turn() {
      const std::lock_guard guard(line_->Mutex);
      line_->Places.erase(place_);
      if (!line_->Places.empty()) line_->Places.front().TrySetResult();
    }

    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    /// Completes when all before it have left. The lock is held from then on.
    const Completion<>& Come() const { return come_; }

   private:
    const std::shared_ptr<Line> line_;
    const Completion<> come_;
    std::list<Completion<>>::iterator place_;
  };

 private:
  const std::shared_ptr<Line> line_ = std::make_shared<Line>();
};

}  // namespace quandrel
