/*
 * Lets an owner pause, resume or cancel work that polls a token. The source and its tokens share
 * one state: cancellation sits in a stop source and is read without the mutex, while a pause is a
 * flag plus a condition variable on which a checking thread blocks. Cancelling ends with a resume,
 * so a paused waiter wakes and then sees the stop.
 */
#include "utilities/concurrency/control_token.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "utilities/failure.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

std::string Describe(const ControlToken& token, std::string_view title, std::string_view pause_title) {
  return ToStringHelper(title)
      .Add(token.IsCancellationRequested() ? "Cancelled" : "Active")
      .Add(ToStringHelper(pause_title).AddNamed("IsPaused", token.IsPaused()))
      .ToString();
}

}  // namespace

struct ControlToken::State {
  std::stop_source Stop;
  std::atomic<bool> Paused = false;  ///< Written under the mutex.
  std::mutex Mutex;
  std::condition_variable Resumed;
  uint64_t Resumes = 0;  ///< A waiter goes on after a resume, even if the next pause comes before it wakes.
};

void ThrowIfCancellationRequested(const std::stop_token& stop) {
  if (stop.stop_requested()) throw OperationCanceledException();
}

bool ControlToken::IsCancellationRequested() const { return state_ && state_->Stop.stop_requested(); }

void ControlToken::ThrowIfCancellationRequested() const {
  if (IsCancellationRequested()) throw OperationCanceledException();
}

bool ControlToken::IsPaused() const { return state_ && state_->Paused; }

void ControlToken::WaitWhilePaused() const {
  if (!Check()) throw OperationCanceledException();
}

bool ControlToken::Check() const {
  if (IsPaused()) {
    std::unique_lock lock(state_->Mutex);
    // The count is captured under the mutex. If it was 4, a resume makes it 5; should a pause
    // follow at once, the flag is set again, but 5 differs from 4 and the waiter leaves.
    state_->Resumed.wait(lock, [this, resumes = state_->Resumes] { return !IsPaused() || state_->Resumes != resumes; });
  }
  return !IsCancellationRequested();
}

std::stop_token ControlToken::StopToken() const { return state_ ? state_->Stop.get_token() : std::stop_token(); }

std::string ControlToken::ToString() const { return Describe(*this, "ControlToken", "PauseToken"); }

ControlTokenSource::ControlTokenSource() : token_(std::make_shared<ControlToken::State>()) {}

void ControlTokenSource::Pause() const {
  const std::lock_guard lock(token_.state_->Mutex);
  // `Resume` takes the same mutex, so a concurrent cancel is either seen here or clears the flag
  // afterwards; no pause outlasts it.
  if (!token_.IsCancellationRequested()) token_.state_->Paused = true;
}

void ControlTokenSource::Resume() const {
  const std::lock_guard lock(token_.state_->Mutex);
  token_.state_->Paused = false;
  ++token_.state_->Resumes;
  token_.state_->Resumed.notify_all();
}

void ControlTokenSource::Cancel() const {
  // The stop must come first: a waiter woken before it could find no cancellation and go on.
  token_.state_->Stop.request_stop();
  Resume();
}

std::string ControlTokenSource::ToString() const { return Describe(token_, "ControlTokenSource", "PauseTokenSource"); }

}  // namespace quandrel
