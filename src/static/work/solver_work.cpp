/*
 * Parses the flop, ranges and runouts of a task once, checks the cards and finds the suit swaps
 * that the solve may use. `Create` validates the task before the constructor parses it. The
 * methods that change something copy the work and alter the copy, so a shared work stays as it
 * was. `ToDto` writes the task back from the parsed values, with defaults removed, so that inputs
 * which differ just in such details give one form.
 */
#include "static/work/solver_work.h"

#include <array>
#include <utility>
#include <vector>

#include "domain/settings/settings.h"
#include "domain/task/dto_mapping.h"
#include "utilities/concurrency/qd_task.h"
#include "utilities/text/multiline.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

constexpr const char* kRootKey = "#";

/// What lies between the outer brackets, as in "Auto(33,50)". None without a closed bracket.
std::optional<std::string_view> BracketedPart(std::string_view action) {
  // The first opening and the last closing bracket count, so inner brackets stay in the result. In
  // "Auto(33,50)" they are at 4 and 10, which gives the five characters from 5 on, "33,50".
  const size_t open = action.find('(');
  const size_t close = action.rfind(')');
  // Without an opening bracket the part starts at the beginning: "33,50)" also gives "33,50".
  const size_t begin = open == action.npos ? 0 : open + 1;
  // The second test catches a closing bracket that comes before the opening one, as in ")(", where
  // the unsigned length below would wrap.
  if (close == action.npos || close < begin) return std::nullopt;
  return action.substr(begin, close - begin);
}

/// Puts the items of each bracketed list in its place, and drops the empty actions.
std::vector<std::string> ExpandActions(const std::vector<std::string>& actions) {
  std::vector<std::string> expanded;
  for (const std::string_view action : actions) {
    const std::optional<std::string_view> list = BracketedPart(action);
    // "Auto(33,50)", "" and "100" become "33", "50" and "100": the word before the bracket is
    // lost, and an action without a closed bracket is kept whole. The items are views into
    // `actions`, so `expanded` stores strings of its own.
    for (const std::string_view item : list ? Split(*list, ",") : std::vector{action}) {
      if (!item.empty()) expanded.emplace_back(item);
    }
  }
  return expanded;
}

}  // namespace

// The members are initialized in the order of their declaration, and that order matters: the
// parsing reads `task_`, as the parameter has been moved from, and `FindSuitSymmetry` reads
// `flop_` and `range_`, which must be ready by then.
SolverWork::SolverWork(SolverTask task, std::optional<quandrel::Session> session, std::shared_ptr<const QdTask> runner,
                       const QuandrelSettings& settings)
    : task_(std::move(task)),
      session_(std::move(session)),
      runner_(std::move(runner)),
      settings_(std::make_shared<const QuandrelSettings>(settings)),
      flop_(CardsSet::Parse(task_.Flop.value())),
      range_{PocketsRange::Parse(task_.IPRange), PocketsRange::Parse(task_.OOPRange)},
      runouts_(task_.Roots ? Runouts::Parse(task_.Roots->Runouts) : quandrel::Runouts{}),
      suit_symmetry_(FindSuitSymmetry(settings.SuitSymmetry)) {
  // A set holds a card once, so a flop that names one twice counts fewer than three.
  Preconditions::Equal(flop_.Count(), 3, "work.Flop.Count");
  // The union is smaller than the sum as soon as a card repeats: a flop of 3 and runouts of 2 must
  // give 5.
  Preconditions::IsTrue((flop_ | runouts_.ToCardsSet()).Count() == flop_.Count() + runouts_.Count(),
                        "Roots.Runouts holds no card of the flop, and none twice");
}

std::shared_ptr<const SolverWork> SolverWork::Create(SolverTask task, std::optional<quandrel::Session> session,
                                                     std::shared_ptr<const QdTask> runner,
                                                     const QuandrelSettings& settings) {
  Preconditions::NotNull(runner, "qdTask");
  // Has to precede the construction, which reads `Flop.value()` and parses the ranges.
  task.Validate(settings);
  // `make_shared` cannot reach the private constructor, so it moves from a temporary that is built
  // here.
  return std::make_shared<SolverWork>(SolverWork(std::move(task), std::move(session), std::move(runner), settings));
}

std::shared_ptr<const SolverWork> SolverWork::CreateDefault(SolverTask task, std::optional<quandrel::Session> session,
                                                            const QuandrelSettings& settings) {
  return Create(std::move(task), std::move(session), std::make_shared<QdTask>(settings.ThreadLimit), settings);
}

std::shared_ptr<const SolverWork> SolverWork::ApplySuitSymmetry(std::optional<bool> requested) const {
  auto work = std::make_shared<SolverWork>(*this);
  // Computed again from the parsed flop and ranges. `Settings()` keeps reporting the flag it was
  // created with.
  if (requested) work->suit_symmetry_ = FindSuitSymmetry(*requested);
  return work;
}

std::shared_ptr<const SolverWork> SolverWork::WithQdTask(std::shared_ptr<const QdTask> runner) const {
  auto work = std::make_shared<SolverWork>(*this);
  // The limits decide, not the identity of the runners: with equal limits the copy keeps the old
  // runner and the new one is dropped. Null is refused.
  if (Preconditions::NotNull(runner, "qdTask").Limit() != runner_->Limit()) work->runner_ = std::move(runner);
  return work;
}

std::optional<SuitIsomorphism> SolverWork::FindSuitSymmetry(bool requested) const {
  if (!requested) return std::nullopt;
  // A swap must hold for the flop and for both ranges at once, so one that a single range breaks
  // is lost.
  const SuitIsomorphism swaps = SuitIsomorphism::Of(flop_) & range_.IP.Symmetry() & range_.OOP.Symmetry();
  return swaps.IsEmpty() ? std::nullopt : std::optional(swaps);
}

StaticDataMode SolverWork::StaticDataMode() const {
  return task_.Payouts || task_.Rake ? StaticDataMode::OutcomeOnly : StaticDataMode::ConfrontationOnly;
}

std::optional<Rake> SolverWork::Rake() const {
  // A rake that takes nothing reads as no rake, which gives both the same normal form.
  return task_.Rake && !task_.Rake->IsEmpty() ? task_.Rake : std::nullopt;
}

std::string SolverWork::InputId() const { return task_.Roots ? task_.Roots->InputId.value_or(kRootKey) : kRootKey; }

// Falls back to the input node before the root: roots that name just an input have it as their
// output too.
std::string SolverWork::OutputId() const { return task_.Roots ? task_.Roots->OutputId.value_or(InputId()) : kRootKey; }

std::optional<Roots> SolverWork::GetRoots() const {
  // Roots that spell out the defaults count as none, so they match a task without roots.
  if (InputId() == kRootKey && OutputId() == kRootKey && runouts_.IsEmpty()) return std::nullopt;
  return Roots{InputId(), OutputId(), runouts_.ToText()};
}

SolverTaskDto SolverWork::ToDto() const {
  SolverTask task = task_;
  task.Flop = flop_.ToString();
  // A bracketed list and the same items written singly must end up as the same actions.
  for (RaiseRule& rule : task.Rules) rule.Actions = ExpandActions(rule.Actions);
  task.IPRange = range_.IP.ToString();
  task.OOPRange = range_.OOP.ToString();
  task.Rake = Rake();
  task.Roots = GetRoots();
  // 1 is what `EffectivePrizePool` returns for a missing value, so stating it must not change the
  // form.
  if (task.EffectivePrizePool == 1.0) task.EffectivePrizePool.reset();

  SolverTaskDto dto = ToSolverTaskDto(task);
  // Equal stacks are written as one number and the array is cleared, which leaves a single way to
  // express them.
  if (task.Stacks.IP == task.Stacks.OOP) {
    dto.Stacks = task.Stacks.IP;
    dto.StacksArray.reset();
  }
  return dto;
}

// Not an identity: the rules, lines and modifications are left out, so different works may print
// alike.
std::string SolverWork::ToString() const {
  ToStringHelper text("SolverWork");
  text.Add(suit_symmetry_);
  // The short text, because the full one holds the session's id, which is a credential.
  if (session_) text.Add(session_->ToShortText());
  return text.Add(std::array{task_.Stacks.IP, task_.Stacks.OOP})
      .Add(flop_)
      .AddNamed("PushFoldLimit", task_.PushFoldLimit)
      .AddNamed("AllinThreshold", task_.AllinThreshold)
      .AddNamed("RaiseAllinThreshold", task_.RaiseAllinThreshold)
      .AddNamed("BetAllinThreshold", task_.BetAllinThreshold)
      .AddNamed("BetsRounding", task_.BetsRounding)
      .AddNamed("PreflopBet", task_.PreflopBet)
      .AddNamed("DeadPot", task_.DeadPot)
      .Add(range_)
      .Add(Rake())
      .Add(task_.Payouts)
      .AddNamed("Version", task_.Version)
      .ToString();
}

std::string SolverWork::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("SolverWork", indent)
      .Append(suit_symmetry_, "SuitSymmetry")
      .Append(task_.Stacks, "Stacks")
      .AppendValue(flop_, "Flop")
      .Append(task_.PushFoldLimit, "PushFoldLimit")
      .Append(task_.AllinThreshold, "AllinThreshold")
      .Append(task_.RaiseAllinThreshold, "RaiseAllinThreshold")
      .Append(task_.BetAllinThreshold, "BetAllinThreshold")
      .Append(task_.BetsRounding, "BetsRounding")
      .Append(task_.PreflopBet, "PreflopBet")
      .Append(task_.DeadPot, "DeadPot")
      .Append(range_, "Range")
      .Append(task_.Rules, "Rules")
      .Append(task_.ExtraAllinPotForBetThreshold, "ExtraAllinPotForBetThreshold")
      .Append(task_.NoDonkAfterCall, "NoDonkAfterCall")
      .Append(task_.Lines, "Lines")
      .Append(task_.Modifications, "Modifications")
      .Append(Rake(), "Rake")
      .Append(task_.Payouts, "Payouts")
      .Append(task_.Version, "Version")
      .ToString();
}

}  // namespace quandrel
