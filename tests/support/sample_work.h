/*
 * Supplies a small default task, and the solver work made from it, to tests that need some valid
 * input.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "domain/settings/settings.h"
#include "static/work/solver_work.h"

namespace quandrel {

/// A pot of 20 with 90 behind, and no bets.
inline SolverTask SampleTask(std::string flop = "2c7c9c", std::string ip_range = "AA,AKs",
                             std::string oop_range = "KK") {
  // Each stack of 100 includes the 10 already bet, which leaves 90 behind and makes a pot of 2 *
  // 10 = 20.
  return {.Stacks = {100, 100}, .Flop = flop, .PreflopBet = 10, .IPRange = ip_range, .OOPRange = oop_range};
}

inline std::shared_ptr<const SolverWork> SampleWork(const SolverTask& task = SampleTask(),
                                                    const std::optional<Session>& session = std::nullopt) {
  return SolverWork::CreateDefault(task, session, QuandrelSettings{});
}

}  // namespace quandrel
