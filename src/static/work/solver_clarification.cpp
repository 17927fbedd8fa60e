/*
 * Turns a key's target text, locks and source into one `State` behind a mutex. Readers copy the
 * state out through `Read` and then work on the copy, so the fields they combine belong to the
 * same moment. Writers swap in a new lock list or a whole new state. The work pointer is const and
 * needs no lock.
 */
#include "static/work/solver_clarification.h"

#include <utility>

#include "domain/task/exploitability_target.h"
#include "static/work/solver_work.h"
#include "utilities/text/multiline.h"
#include "utilities/text/number_text.h"

namespace quandrel {

SolverClarification::SolverClarification(const CompoundTaskKey& key, std::shared_ptr<const SolverWork> work)
    : work_(std::move(work)),
      state_{.Locks = std::make_shared<std::vector<LockEntry>>(key.Locks),
             .Pure = key.HasTargetExploitability(),
             .SourceId = key.SourceId} {
  // Both target fields then stay empty, and `IsTargetReached` is false whatever it is given.
  if (!key.TargetExploitability) return;
  const std::optional<ExploitabilityTarget> target = ExploitabilityTarget::TryParse(*key.TargetExploitability);
  if (!target) throw ArgumentException("TargetExploitability is not a number: " + *key.TargetExploitability);
  (target->IsRelative ? state_.RelativeTarget : state_.Target) = target->Value;
}

std::shared_ptr<SolverClarification> SolverClarification::Create(const CompoundTaskKey& key,
                                                                 std::shared_ptr<const SolverWork> work) {
  return std::make_shared<SolverClarification>(key, std::move(work));
}

std::shared_ptr<SolverClarification> SolverClarification::CreateForTarget(std::shared_ptr<const SolverWork> work,
                                                                          std::optional<std::string> target) {
  // Must be built before the next statement moves `work` away, because it reads the task through
  // that pointer.
  const CompoundTaskKey key{.Task = work->Task(), .TargetExploitability = std::move(target)};
  return Create(key, std::move(work));
}

SolverClarification::State SolverClarification::Read() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

std::optional<std::string> SolverClarification::TargetExploitabilityText() const {
  const State state = Read();
  if (state.Target) return FormatNumber(*state.Target);
  // The stored fraction is written as a percentage: 0.025 becomes "2.5%".
  if (state.RelativeTarget) return FormatDecimals(*state.RelativeTarget * 100, 0, 3) + "%";
  return std::nullopt;
}

bool SolverClarification::IsTargetReached(double exploitability, double scale) const {
  const State state = Read();
  if (state.Target) return exploitability <= *state.Target;
  // The division brings the value to the unit of the fraction: with a scale of 200 and a target of
  // 0.025, an exploitability of 4 gives 0.02 and is enough.
  return state.RelativeTarget && exploitability / scale <= *state.RelativeTarget;
}

void SolverClarification::SetLocks(std::vector<LockEntry> locks) {
  const std::lock_guard lock(mutex_);
  // Replaces the list and never edits it, since states that `Read` handed out share the old one
  // and use it after the mutex is released.
  state_.Locks = std::make_shared<std::vector<LockEntry>>(std::move(locks));
}

void SolverClarification::Assign(const SolverClarification& other) {
  // The other mutex is released before this one is taken. Two objects assigned to each other from
  // two threads therefore cannot deadlock, and an object assigned to itself does not lock its
  // mutex twice.
  State state = other.Read();
  const std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

std::string SolverClarification::ToString() const {
  const State state = Read();
  ToStringHelper text("SolverClarification");
  text.Add(work_);
  // Fields at their usual value are left out, so `Pure` shows up just when it is false.
  if (!state.Locks->empty()) text.AddNamed("Locks", state.Locks);
  if (state.Target) text.AddNamed("TargetExploitability", state.Target);
  if (state.RelativeTarget) text.AddNamed("TargetExploitabilityRelative", state.RelativeTarget);
  if (!state.Pure) text.AddNamed("Pure", state.Pure);
  if (state.SourceId) text.AddNamed("SourceId", state.SourceId);
  return text.ToString();
}

std::string SolverClarification::ToStringMultilined(std::string_view indent) const {
  const State state = Read();
  return MultilineHelper("SolverClarification", indent)
      .Append(work_, "Work")
      .Append(state.Target, "TargetExploitability")
      .Append(state.RelativeTarget, "TargetExploitabilityRelative")
      .Append(state.Locks, "Locks")
      .Append(state.Pure, "Pure")
      .Append(state.SourceId, "SourceId")
      .ToString();
}

}  // namespace quandrel
