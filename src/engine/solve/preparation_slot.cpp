/*
 * Keeps the latest claim on the slot, even after its build has ended, so that an older run can
 * still be told that it came too late. Waiting for an earlier build happens outside the mutex.
 */
#include "engine/solve/preparation_slot.h"

#include <utility>

namespace quandrel {

void PreparationSlot::Run(const HistoryRun& run, FunctionRef<void()> build) {
  ThrowIfCancellationRequested(run.StopToken());
  const DisposableCompletion<> ended;
  std::unique_lock lock(mutex_);
  // With a claim of index 7 for another entry, a run of index 5 is dropped. For the same entry the
  // index does not matter.
  if (claim_ && claim_->Run.Entry != run.Entry && claim_->Run.Index > run.Index) {
    lock.unlock();
    run.Entry->Dispose();
    throw OperationCanceledException();
  }
  // The new claim stands before the wait, so a third run queues behind this one.
  const std::optional<Claim> earlier = std::exchange(claim_, Claim{run, ended.Source()});
  lock.unlock();

  if (earlier) Displace(*earlier, run);
  build();
}

void PreparationSlot::Reset(const HistoryRun& run) {
  std::unique_lock lock(mutex_);
  if (!claim_ || claim_->Run.Entry == run.Entry || claim_->Run.Index > run.Index) return;
  const std::optional<Claim> earlier = std::exchange(claim_, std::nullopt);
  lock.unlock();
  Displace(*earlier, run);
}

void PreparationSlot::Displace(const Claim& claim, const HistoryRun& by) {
  // A build that was cancelled already must not put its entry back into the queue.
  const bool is_working = !claim.Ended.IsCompleted() && !claim.Run.StopToken().stop_requested();
  if (is_working && claim.Run.Entry != by.Entry) claim.Run.Entry->Interrupt();
  claim.Ended.Wait(by.StopToken());
}

}  // namespace quandrel
