/*
 * Turns a partly filled builder into a task, as it stands or completed with sample values, and
 * prints the builder. `BuildSample` fills a copy and ends in `Build`, so both share the same
 * defaults and the builder itself stays unchanged.
 */
#include "domain/task/solver_task_builder.h"

#include "utilities/preconditions.h"

namespace quandrel {

SolverTask SolverTask::Builder::Build() const {
  const auto stacks = Pair<double>::FromValues(QD_GUARD(NotNull, Stacks));
  // A bet of 0 counts as present here; `SolverTask::Validate` is what refuses it.
  if (!PreflopBet) throw InvalidOperationException("PreflopBet must have a value");
  return {.Stacks = stacks,
          .Flop = Flop,
          .Rules = Rules,
          .ExtraAllinPotForBetThreshold = ExtraAllinPotForBetThreshold,
          .NoDonkAfterCall = NoDonkAfterCall,
          .Lines = Lines,
          .Modifications = Modifications,
          .PushFoldLimit = PushFoldLimit,
          .AllinThreshold = AllinThreshold.value_or(1),
          .RaiseAllinThreshold = RaiseAllinThreshold,
          .BetAllinThreshold = BetAllinThreshold,
          .BetsRounding = BetsRounding.value_or(true),
          .PreflopBet = *PreflopBet,
          .DeadPot = DeadPot,
          .IPRange = IPRange,
          .OOPRange = OOPRange,
          .Payouts = Payouts,
          .Rake = Rake,
          .Roots = Roots,
          .Control = Control,
          .EffectivePrizePool = EffectivePrizePool,
          .Version = Version};
}

SolverTask SolverTask::Builder::BuildSample() const {
  Builder sample = *this;
  // The sample rule has no scope and no limits, so it applies to any decision.
  if (Rules.empty()) sample.Rules.push_back({.Actions = {"60%"}});
  if (!Stacks) sample.Stacks = {1000, 1000};
  if (!Flop) sample.Flop = "AcKs9d";
  if (!IPRange) sample.IPRange = "QQ+";
  if (!OOPRange) sample.OOPRange = "JJ+";
  if (!PreflopBet) sample.PreflopBet = 100;
  return sample.Build();
}

std::string SolverTask::Builder::ToString() const {
  ToStringHelper text("Builder");
  ForEachMember(*this, [&]<class T>(std::string_view name, const T& member) {
    bool shown = true;
    // Absent optional members are skipped, except `EffectivePrizePool`.
    if constexpr (Nullable<T>) shown = member || name == "EffectivePrizePool";
    // These four bypass the filter above: they are added without a name, even when absent.
    if (name == "Payouts" || name == "Rake" || name == "Roots" || name == "Control") {
      text.Add(member);
    } else if (shown) {
      text.AddNamed(name == "Stacks" ? "Stacks.ToStringEnumerable()" : name, member);
    }
  });
  return text.ToString();
}

}  // namespace quandrel
