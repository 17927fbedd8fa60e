/*
 * Works out the pot and the stacks left at the flop, checking each stack against its limit before
 * the preflop bet is subtracted.
 */
#include "service/tree/stakes.h"

#include "service/tree/chips.h"

namespace quandrel {

Stakes Stakes::Of(const SolverTask& task) {
  const auto behind = [&](double stack) {
    return TidyChips(Preconditions::AtMost(stack, kMaxChips, "Stacks") - task.PreflopBet);
  };
  const double pot = Preconditions::InRange(task.Pot(), kMinChips, kMaxChips, "2 * PreflopBet + DeadPot");
  return {TidyChips(pot), task.Stacks.Select(behind)};
}

}  // namespace quandrel
