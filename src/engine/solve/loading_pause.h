#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include "engine/history/history_descriptor.h"

namespace quandrel {

struct EngineState;

/// Gives the processors to one entry while its solution is loaded: all other work of the session pauses until this
/// object's end, or for a second at most.
class LoadingPause {
 public:
  LoadingPause(const EngineState& engine, const HistoryRun& loader);
  ~LoadingPause();

  LoadingPause(const LoadingPause&) = delete;
  LoadingPause& operator=(const LoadingPause&) = delete;

 private:
  std::vector<ControlTokenSource> paused_;
  std::stop_source ended_;
};

}  // namespace quandrel
