/*
 * Repeats an action on a flow of its own. Each pass runs the action and then sleeps; a stop is
 * noticed between runs, and one that interrupts the sleep ends the loop with a cancellation rather
 * than a plain success.
 */
#include "utilities/concurrency/periodic_loop.h"

#include "utilities/concurrency/flow.h"
#include "utilities/failure.h"

namespace quandrel {
namespace {

struct PeriodicLoop {
  std::shared_ptr<const std::function<void()>> Action;
  LoopTiming Timing;
  std::shared_ptr<const quandrel::Clock> Clock;
  std::stop_token Stop;

  void operator()() const {
    while (!Stop.stop_requested()) {
      RunOnce();
      if (!Clock->SleepFor(Timing.Period, Stop)) throw OperationCanceledException();
    }
  }

  void RunOnce() const {
    // Holds its own reference to the action, because a run given up at its timeout may outlive
    // this loop.
    const auto run = [action = Action] { (*action)(); };
    try {
      Timing.Timeout ? StartFlow(run).WithTimeout(*Timing.Timeout, *Clock) : run();
    } catch (...) {
      if (IsCancellation(std::current_exception())) throw;
    }
  }
};

}  // namespace

Completion<> StartPeriodicLoop(std::function<void()> action, LoopTiming timing, std::shared_ptr<const Clock> clock,
                               std::stop_token stop) {
  auto shared_action = std::make_shared<const std::function<void()>>(std::move(action));
  return StartFlow(PeriodicLoop{std::move(shared_action), timing, std::move(clock), std::move(stop)});
}

}  // namespace quandrel
