#pragma once

#include <string>

#include "utilities/text/multiline.h"

namespace quandrel {

/// Ends the block of a task or of its record. The two differ only in how they show their stacks and their rules.
template <class Task, class Rules>
std::string FinishTaskBlock(MultilineHelper& text, const Task& task, const Rules& rules) {
  return text.Append(task.Flop, "Flop")
      .Append(task.PushFoldLimit, "PushFoldLimit")
      .Append(task.AllinThreshold, "AllinThreshold")
      .Append(task.RaiseAllinThreshold, "RaiseAllinThreshold")
      .Append(task.BetAllinThreshold, "BetAllinThreshold")
      .Append(task.BetsRounding, "BetsRounding")
      .Append(task.PreflopBet, "PreflopBet")
      .Append(task.DeadPot, "DeadPot")
      .Append(task.IPRange, "IPRange")
      .Append(task.OOPRange, "OOPRange")
      .Append(rules, "Rules")
      .Append(task.ExtraAllinPotForBetThreshold, "ExtraAllinPotForBetThreshold")
      .Append(task.NoDonkAfterCall, "NoDonkAfterCall")
      .Append(task.Lines, "Lines")
      .Append(task.Modifications, "Modifications")
      .Append(task.Payouts, "Payouts")
      .Append(task.Rake, "Rake")
      .Append(task.Roots, "Roots")
      .Append(task.Control, "Control")
      .Append(task.EffectivePrizePool, "EffectivePrizePool")
      .Append(task.Version, "Version")
      .ToString();
}

}  // namespace quandrel
