/*
 * Gathers the controls of the live solutions and of other starting entries, pauses them, and
 * resumes them in the destructor or from a timer flow after a second.
 */
#include "engine/solve/loading_pause.h"

#include "engine/solve/engine_state.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {
namespace {

constexpr std::chrono::seconds kLongestPause{1};

void Resume(const std::vector<ControlTokenSource>& controls) {
  for (const ControlTokenSource& control : controls) control.Resume();
}

}  // namespace

LoadingPause::LoadingPause(const EngineState& engine, const HistoryRun& loader) {
  for (const LiveSolutions::Item& item : engine.Solutions.All()) paused_.push_back(item.Solution->Control());
  for (const SessionHistory::Entry& entry : engine.History.Entries()) {
    const HistoryDescriptor::State state = entry->Read();
    // The loader's own entry is skipped, or the load would pause itself.
    if (entry != loader.Entry && state.IsStarting()) paused_.push_back(state.Control);
  }
  if (paused_.empty()) return;

  // The timer comes first, so that nothing stays paused if it cannot be started.
  const DisposableCompletion<> all_paused;
  // Captures copies and not `this`, as the flow may outlive the object. It waits for `all_paused`,
  // so its resume cannot precede a pause.
  StartFlow([paused = paused_, begun = all_paused.Source(), clock = engine.Services.Clock, ended = ended_.get_token()] {
    begun.Wait();
    if (clock->SleepFor(kLongestPause, ended)) Resume(paused);
  });
  for (const ControlTokenSource& control : paused_) control.Pause();
}

LoadingPause::~LoadingPause() {
  ended_.request_stop();
  Resume(paused_);
}

}  // namespace quandrel
