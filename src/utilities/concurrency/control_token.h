#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <utility>

namespace quandrel {

/// Raises `OperationCanceledException` once a stop was requested.
void ThrowIfCancellationRequested(const std::stop_token& stop);

/// What a long computation asks whether to go on. The default token is never paused or cancelled.
class ControlToken {
 public:
  ControlToken() = default;

  bool IsCancellationRequested() const;
  void ThrowIfCancellationRequested() const;
  bool IsPaused() const;

  /// Waits out a pause, then raises `OperationCanceledException` if the work was cancelled.
  void WaitWhilePaused() const;

  /// Waits out a pause, then tells whether to go on. A pause blocks the thread, so this is for flows, not for work on
  /// a scheduler.
  [[nodiscard]] bool Check() const;

  /// The cancellation alone, for waits that take one.
  std::stop_token StopToken() const;

  std::string ToString() const;

  bool operator==(const ControlToken&) const = default;

 private:
  friend class ControlTokenSource;
  struct State;

  explicit ControlToken(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

/// The owner's side of a `ControlToken`, for any thread. Copies control the same computation.
class ControlTokenSource {
 public:
  ControlTokenSource();

  const ControlToken& Token() const { return token_; }

  /// Pauses do not add up, and a cancelled source ignores them.
  void Pause() const;
  void Resume() const;

  /// Final. It also ends a pause.
  void Cancel() const;

  std::string ToString() const;

  bool operator==(const ControlTokenSource&) const = default;

 private:
  ControlToken token_;
};

}  // namespace quandrel
