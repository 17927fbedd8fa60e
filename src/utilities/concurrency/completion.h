#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "utilities/failure.h"
#include "utilities/time/clock.h"

namespace quandrel {

/// Blocks until `done` fires, which gives true, or until the time is up. If `stop` fires first, it raises
/// `OperationCanceledException`.
bool WaitForSignal(const std::stop_token& done, Duration timeout, const Clock& clock, const std::stop_token& stop);

/// "Task did not complete for 250 ms".
std::string TimeoutMessage(Duration timeout);

/// A result or a failure that is set once and awaited by any number of threads. Copies share it. Unlike a wait for a
/// `std::future`, a wait here can be cancelled; giving up a wait never stops the work.
template <class T = void>
class Completion {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  /// These are false when the outcome was set before.
  bool TrySetResult(Value value = {}) const { return TrySet(std::move(value), nullptr); }
  bool TrySetException(std::exception_ptr failure) const { return TrySet(std::nullopt, std::move(failure)); }

  /// Completes with the action's outcome, and passes its failure on.
  template <class Action>
  void CompleteAfter(Action action) const {
    try {
      if constexpr (std::is_void_v<T>) {
        action();
        if (TrySetResult()) return;
      } else if (TrySetResult(action())) {
        return;
      }
    } catch (...) {
      TrySetException(std::current_exception());
      throw;
    }
    throw InvalidOperationException("The task has already completed.");
  }

  bool IsCompleted() const { return state_->Done.stop_requested(); }

  /// Null while it is pending, and after a success.
  std::exception_ptr Exception() const { return IsCompleted() ? state_->Exception : nullptr; }

  /// Fires on completion, so a `std::stop_callback` on it is a continuation.
  std::stop_token DoneToken() const { return state_->Done.get_token(); }

  /// These wait without raising the work's failure. `WaitFor` is false when the time ran out.
  void Wait(const std::stop_token& stop = {}) const { WaitFor(Duration::max(), *Clock::System(), stop); }
  bool WaitFor(Duration timeout, const Clock& clock, const std::stop_token& stop = {}) const {
    return WaitForSignal(DoneToken(), timeout, clock, stop);
  }

  /// Waits, then raises the failure or refers to the result, which lives as long as any copy of this completion.
  decltype(auto) Get() const {
    Wait();
    if (state_->Exception) std::rethrow_exception(state_->Exception);
    if constexpr (!std::is_void_v<T>) return std::as_const(*state_->Result);
  }

  /// `Get`, but raises `OperationCanceledException` as soon as a stop is requested.
  decltype(auto) WithCancellation(const std::stop_token& stop) const {
    Wait(stop);
    return Get();
  }

  /// `Get`, but raises `TimeoutException` when the time runs out.
  decltype(auto) WithTimeout(Duration timeout, const Clock& clock, const std::stop_token& stop = {}) const {
    if (!WaitFor(timeout, clock, stop)) throw TimeoutException(TimeoutMessage(timeout));
    return Get();
  }

 private:
  struct State {
    std::atomic<bool> Claimed = false;
    std::stop_source Done;  ///< Publishes the two members below.
    std::optional<Value> Result;
    std::exception_ptr Exception;
  };

  bool TrySet(std::optional<Value> result, std::exception_ptr failure) const {
    const std::shared_ptr<State> state = state_;  // A woken waiter may destroy this handle.
    if (state->Claimed.exchange(true)) {
      Wait();
      return false;
    }
    if (result) state->Result.emplace(*std::move(result));
    state->Exception = std::move(failure);
    state->Done.request_stop();
    return true;
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// Owns a completion and never leaves its waiters hanging: at the latest, its end gives them the default value.
template <class T = void>
class DisposableCompletion {
 public:
  DisposableCompletion() = default;
  DisposableCompletion(const DisposableCompletion&) = delete;
  DisposableCompletion& operator=(const DisposableCompletion&) = delete;
  ~DisposableCompletion() { source_.TrySetResult(); }

  const Completion<T>& Source() const { return source_; }

 private:
  Completion<T> source_;
};

}  // namespace quandrel
