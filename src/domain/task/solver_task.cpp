/*
 * Checks the description of a solve and prints it in a plain and a multiline form. `Validate`
 * starts with required members and ranges, goes on to rules between members, then sweeps the
 * numbers for NaN and infinity. Only after that are the payouts validated and compared with the
 * prize pool. The first failed check throws, so later steps can rely on earlier ones.
 */
#include "domain/task/solver_task.h"

#include <algorithm>
#include <array>

#include "domain/task/task_multiline.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

using namespace Preconditions;

constexpr double kMinAllinThreshold = 0.4;

/// The effective prize pool may fall short of the payouts by this fraction of itself, or by this amount.
constexpr double kPrizePoolSlack = 0.01;
constexpr double kMinPrizePoolSlack = 1e-5;

/// Refuses a NaN or an infinity anywhere among the numbers of a member. Lists are left to their own validation.
template <class T>
void ValidateFinite(const T& value, const std::string& path) {
  if constexpr (std::is_same_v<T, double>) {
    Finite(value, path);
  } else if constexpr (Nullable<T>) {
    if (value) ValidateFinite(*value, path);
  } else if constexpr (Record<T>) {
    // The path names the failing number, as in "Rake.Amount"; the task itself has an empty path
    // and adds no leading dot.
    const std::string prefix = path.empty() ? path : path + ".";
    ForEachMember(value, [&](const char* name, const auto& member) { ValidateFinite(member, prefix + name); });
  }
}

void ValidatePrizePool(double prize_pool, const Payouts& payouts) {
  // With a pool of 1000 the slack is 10, so payouts up to 1010 pass. Below a pool of 0.001 the
  // fixed minimum is the larger one.
  const double slack = std::max(kMinPrizePoolSlack, kPrizePoolSlack * prize_pool);
  AtLeast(prize_pool, payouts.Total() - slack, "effectivePrizePool");
}

}  // namespace

void SolverTask::Validate(const QuandrelSettings& settings) const {
  QD_GUARD(NotNull, Flop);
  QD_GUARD(Positive, Stacks.IP);
  QD_GUARD(Positive, Stacks.OOP);
  if (PushFoldLimit) Positive(*PushFoldLimit, "pushFoldLimit");
  QD_GUARD(InRange, AllinThreshold, kMinAllinThreshold, 1);
  QD_GUARD(Positive, PreflopBet);
  QD_GUARD(NonNegative, DeadPot);
  QD_GUARD(NotNull, IPRange);
  QD_GUARD(NotNull, OOPRange);
  // Stacks count the chips before the preflop bets, so with a bet of 100 a stack of 100 passes and
  // one of 99 fails.
  AllMatch(
      std::array{Stacks.IP, Stacks.OOP}, [this](double stack, int) { return stack >= PreflopBet; }, "Stacks");
  if (RaiseAllinThreshold) {
    InRange(RaiseAllinThreshold->IP, kMinAllinThreshold, 1, "RaiseAllinThreshold.IP");
    InRange(RaiseAllinThreshold->OOP, kMinAllinThreshold, 1, "RaiseAllinThreshold.OOP");
  }
  IsFalse(Payouts && Rake, "Payouts is not null && Rake is not null");
  // Reaches members that no check above names, such as `BetAllinThreshold`. It must precede the
  // pool check, where an infinite pool would make the slack infinite too.
  ValidateFinite(*this, "");
  if (Payouts) Payouts->Validate(*this, settings);
  if (Payouts && EffectivePrizePool) ValidatePrizePool(*EffectivePrizePool, *Payouts);
}

std::string SolverTask::ToString() const {
  return ToStringHelper("SolverTask")
      .AddNamed("IPRange", IPRange)
      .AddNamed("OOPRange", OOPRange)
      .Add(Flop)
      .Add(std::array{Stacks.IP, Stacks.OOP})
      .AddNamed("PushFoldLimit", PushFoldLimit)
      .AddNamed("AllinThreshold", AllinThreshold)
      .AddNamed("RaiseAllinThreshold", RaiseAllinThreshold)
      .AddNamed("BetAllinThreshold", BetAllinThreshold)
      .AddNamed("BetsRounding", BetsRounding)
      .AddNamed("PreflopBet", PreflopBet)
      .AddNamed("DeadPot", DeadPot)
      .Add(Rules)
      .AddNamed("ExtraAllinPotForBetThreshold", ExtraAllinPotForBetThreshold)
      .AddNamed("NoDonkAfterCall", NoDonkAfterCall)
      .Add(Lines)
      .Add(Modifications)
      .AddIfPresent(Payouts)
      .AddIfPresent(Rake)
      .AddIfPresent(Roots)
      .AddIfPresent(Control)
      .AddNamed("EffectivePrizePool", EffectivePrizePool)
      .AddNamed("Version", Version)
      .ToString();
}

std::string SolverTask::ToStringMultilined(std::string_view indent) const {
  MultilineHelper text("SolverTask", indent);
  // The stacks are joined by a comma, IP first, before `FinishTaskBlock` completes the text.
  text.Append(JoinToString(std::array{Stacks.IP, Stacks.OOP}, ","), "Stacks");
  return FinishTaskBlock(text, *this, ToStringEnumerable(Rules), true);
}

}  // namespace quandrel
