#pragma once

#include <string>
#include <string_view>

#include "utilities/text/multiline.h"

namespace quandrel {

/// A member's line, blank after its name when the member is absent.
template <class T>
void AppendMemberLine(MultilineHelper& text, const T& value, std::string_view name) {
  if constexpr (Nullable<T> && !std::is_array_v<T>) {
    if (!value) {
      text.AppendValue("", name);
      return;
    }
  }
  text.Append(value, name);
}

/// Ends the block of a task or of its record. The two differ in how they show their stacks and their rules, and the
/// task leaves out the lines of its absent extra all-in thresholds, where the record shows every member.
template <class Task, class Rules>
std::string FinishTaskBlock(MultilineHelper& text, const Task& task, const Rules& rules, bool thresholds_if_present) {
  const auto threshold = [&](const auto& value, std::string_view name) {
    thresholds_if_present ? void(text.Append(value, name)) : AppendMemberLine(text, value, name);
  };
  AppendMemberLine(text, task.Flop, "Flop");
  AppendMemberLine(text, task.PushFoldLimit, "PushFoldLimit");
  AppendMemberLine(text, task.AllinThreshold, "AllinThreshold");
  threshold(task.RaiseAllinThreshold, "RaiseAllinThreshold");
  threshold(task.BetAllinThreshold, "BetAllinThreshold");
  AppendMemberLine(text, task.BetsRounding, "BetsRounding");
  AppendMemberLine(text, task.PreflopBet, "PreflopBet");
  AppendMemberLine(text, task.DeadPot, "DeadPot");
  AppendMemberLine(text, task.IPRange, "IPRange");
  AppendMemberLine(text, task.OOPRange, "OOPRange");
  AppendMemberLine(text, rules, "Rules");
  threshold(task.ExtraAllinPotForBetThreshold, "ExtraAllinPotForBetThreshold");
  AppendMemberLine(text, task.NoDonkAfterCall, "NoDonkAfterCall");
  AppendMemberLine(text, task.Lines, "Lines");
  AppendMemberLine(text, task.Modifications, "Modifications");
  AppendMemberLine(text, task.Payouts, "Payouts");
  AppendMemberLine(text, task.Rake, "Rake");
  AppendMemberLine(text, task.Roots, "Roots");
  AppendMemberLine(text, task.Control, "Control");
  AppendMemberLine(text, task.EffectivePrizePool, "EffectivePrizePool");
  AppendMemberLine(text, task.Version, "Version");
  return text.ToString();
}

}  // namespace quandrel
