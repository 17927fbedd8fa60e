#include "utilities/concurrency/flow.h"

#include <pthread.h>

#include <cfenv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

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

void* RunFlow(void* argument) noexcept {
  std::fesetenv(FE_DFL_ENV);  // A thread inherits the mode of its creator, which may be any thread of the host.
  std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(argument))->operator()();
  FlowCount::Instance().Add(-1);
  return nullptr;
}

}  // namespace

// The thread is born detached. One that std::thread made and then detached could end, and the host exit, before the
// detach, which leaves a thread that nobody joins.
void StartFlowThread(std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  FlowCount::Instance().Add(1);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, RunFlow, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    FlowCount::Instance().Add(-1);
    throw std::system_error(error, std::generic_category(), "Cannot start a thread");
  }
  static_cast<void>(owned.release());  // The thread owns it now.
}

void WaitForAllFlows() { FlowCount::Instance().WaitForZero(); }

}  // namespace quandrel
