#include "utilities/concurrency/flow.h"

#include <cfenv>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quandrel {
namespace {

class FlowCount {
 public:
  static FlowCount& Instance() {
    static auto& instance = *new FlowCount;
    return instance;
  }

  void Add(int change) {
    const std::lock_guard lock(mutex_);
    count_ += change;
    if (count_ == 0) none_left_.notify_all();
  }

  void WaitForZero() {
    std::unique_lock lock(mutex_);
    none_left_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_left_;
  int count_ = 0;
};

void RunFlow(std::function<void()>&& body) {
  std::fesetenv(FE_DFL_ENV);  // A thread inherits the mode of its creator, which may be any thread of the host.
  body();
  body = nullptr;
  FlowCount::Instance().Add(-1);
}

}  // namespace

void StartFlowThread(std::function<void()> body) {
  FlowCount::Instance().Add(1);
  try {
    std::thread(RunFlow, std::move(body)).detach();
  } catch (...) {
    FlowCount::Instance().Add(-1);
    throw;
  }
}

void WaitForAllFlows() { FlowCount::Instance().WaitForZero(); }

}  // namespace quandrel
