#pragma once

#include <memory>
#include <string>

#include "domain/task/solver_task.h"
#include "static/cfr_static.h"

namespace quandrel {

struct StaticOptions {
  bool SuitSymmetry = true;
  int Threads = 0;  ///< 0 for one on each processor.
};

/// From the service's own replies, without going through HTTP.
std::shared_ptr<const CfrStatic> BuildStatic(const SolverTask& task, StaticOptions options = {});

/// A pot of 20 with 90 behind. The only bet is half the pot and the only raise is all-in.
SolverTask SmallBettingTask(const std::string& flop, const std::string& ip_range, const std::string& oop_range);

}  // namespace quandrel
