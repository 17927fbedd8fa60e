/*
 * Settles the flop bet sizes that a task leaves to markers, then asks the backend for the builder
 * of the settled task. The sizes come from short trial solves of variants of one base task: one
 * for OOP, whose result feeds up to two for IP, so OOP must be done first. The log carries the
 * chosen sizes to the step that writes them into the rules, and shows the progress on the way.
 */
#include "engine/sizing/auto_builder_activity.h"

#include <algorithm>

#include "cards/range_notation.h"
#include "engine/activity/cfr_solver_simple_activity.h"
#include "engine/sizing/map_by_suits.h"
#include "engine/sizing/sizing_chooser.h"
#include "remote/backend_api_client.h"
#include "solver/accessor/street_info_builder.h"
#include "solver/cfr_solver.h"

namespace quandrel {
namespace {

using Sizes = std::vector<std::string>;

constexpr std::string_view kOopNode = "F";
constexpr std::string_view kIpNode = "F:c";
constexpr CfrSolverSimpleActivity::Options kTrial{
    .SlicesPerIteration = 25, .IterationLimit = 100, .TargetRelative = 0.01f};
constexpr float kStepCost = 0.035f;
constexpr float kSideBonus = 0.3f;
constexpr double kImportantWeight = 0.1;
constexpr double kLeastBetFrequency = 0.03;  // A player who bets this often keeps a size, however thinly it is spread.

// Empty when the player's sizes are fixed. An action such as Auto(33,75) has its sizes already and
// is no marker to `IsAutoAction`, so it starts no trial.
std::optional<SizingChooser> GetSizingChooser(const RaiseRule* rule) {
  if (!rule) return std::nullopt;
  const auto marker = std::ranges::find_if(rule->Actions, IsAutoAction);
  return marker == rule->Actions.end() ? std::nullopt : SizingChooser::ForMarker(*marker);
}

/// The sizes that a trial gives a player's flop bets: those of the player's own rule for them, where the tree reads
/// one. A wider rule leaves the trial its own.
std::optional<Sizes> BetSizes(const RaiseRule* rule) {
  const bool is_own = rule && rule->Player && rule->State == RuleState::Bet && rule->Phase == Phase::Flop;
  return is_own ? std::optional(rule->Actions) : std::nullopt;
}

// A null entry leaves that player's bets as the task has them, while an empty list takes them
// away. Every flop bet rule must name its player, or `ReplaceFlopBetActions` throws.
SolverTask WithFlopBets(SolverTask task, const Pair<std::optional<Sizes>>& sizes) {
  task.Rules = ReplaceFlopBetActions(std::move(task.Rules), sizes);
  return task;
}

const StructureMeta& NodeOf(const ISolverAccessor& trial, std::string_view code) {
  return Preconditions::NotNull(trial.Static()->Tree().MetaByKey(code), "node");
}

/// Of the bets at a node of a trial, those to keep.
Sizes ChooseSizes(const ISolverAccessor& trial, std::string_view code, const SizingChooser& chooser) {
  const StructureMeta& node = NodeOf(trial, code);
  Preconditions::IsTrue(node.Owner.has_value(), "node.Owner.HasValue");
  const std::optional<std::vector<float>> frequencies = StreetInfoBuilder(trial, node, {}).GetStrategyAggregated();
  Preconditions::IsTrue(frequencies.has_value(), "aggregated.HasValue");

  TreeSizeingChooser input{.Amount = static_cast<float>(node.Bets[Opponent(*node.Owner)]),
                           .StepCost = kStepCost,
                           .SideBonus = kSideBonus,
                           .Verbose = true};
  std::vector<const StructureMeta*> bets;
  // Frequencies are indexed by child, but `input` and `bets` skip the c and f actions, so a chosen
  // index counts bets alone. With c and two bets at 0.65, 0.3 and 0.05, Weights is {0.3, 0.05},
  // Important is {true, false}, and index 1 means the second bet.
  for (size_t action = 0; action < node.Children.size(); ++action) {
    const StructureMeta* child = trial.Static()->Tree().MetaAt(node.Children[action]);
    if (child->ActionCode == "c" || child->ActionCode == "f") continue;
    bets.push_back(child);
    input.Amounts.push_back(static_cast<float>(child->Bets[*node.Owner]));
    input.Weights.push_back((*frequencies)[action]);
    input.Important.push_back((*frequencies)[action] >= kImportantWeight);
  }

  std::vector<int> chosen = chooser.Choose(input);
  // With bets that total 0.05 and none chosen, one step is still asked for; at 0.02 the empty
  // choice stands, and the player gets no size.
  if (chosen.empty() && input.TotalWeight() >= kLeastBetFrequency) chosen = input.CreateSteps(1);
  Sizes sizes;
  for (const int index : chosen) sizes.push_back(QD_GUARD(NotNull, bets[index]->CreatedWith));
  return sizes;
}

/// The range with which OOP checks on the flop; empty if it never does.
std::string GetCheckRange(const ISolverAccessor& trial) {
  const Cumulative reach = Preconditions::NotNull(trial.GetCumulative(NodeOf(trial, kIpNode), Owner::OOP, {}), "reach");
  const StreetPockets& listed = trial.Static()->Streets().Root().Pockets(Owner::OOP);
  const std::span<const Pocket> pockets = listed.Members();
  const std::vector<float> weights = PokerPockets::MapBySuits(reach, listed, pockets);
  std::vector<PocketWeight> range;
  for (size_t i = 0; i < pockets.size(); ++i) range.push_back({pockets[i], weights[i]});
  return PokerPockets::FormatRange(range);
}

}  // namespace

std::shared_ptr<const CfrStaticBuilder> AutoBuilderActivity::Build(const SolverTask& task,
                                                                   const Precedents& precedents) {
  if (!HasAutoSizing(task)) return GetBuilder(task);
  // A precedent spares the trials. The same task is taken whole, while a source lends only its
  // rules and the rest stays this task's own.
  if (precedents.Resolved) return GetBuilder(*precedents.Resolved);
  if (!precedents.RulesSource) return GetBuilder(Resolve(task));

  SolverTask derived = task;
  derived.Rules = precedents.RulesSource->Rules;
  return GetBuilder(derived);
}

SolverTask AutoBuilderActivity::Resolve(const SolverTask& task) {
  if (!HasAutoSizing(task)) return task;
  SolverTask resolved = task;
  // Splits a marker rule without a player into one for each player that reads it, so that OOP and
  // IP can take different sizes.
  resolved.Rules = ExpandAutoRules(task.Rules);
  const SolverTask base = WithDefaultRules(task);

  // The sizes are chosen for the rules that the tree reads, and only those rules take them.
  const Pair<const RaiseRule*> read = MakePair([&](Owner player) { return FindFlopBetRule(player, resolved.Rules); });
  // At first the rule's own actions, marker included. Where there is a marker, the chosen sizes
  // replace them before IP's first trial is built on them.
  std::optional<Sizes> oop_sizes = BetSizes(read.OOP);
  if (const std::optional<SizingChooser> chooser = GetSizingChooser(read.OOP)) {
    oop_sizes = SizeOop(base, *chooser);
    log_.SetBets(Owner::OOP, *oop_sizes);
  }
  if (const std::optional<SizingChooser> chooser = GetSizingChooser(read.IP)) {
    log_.SetBets(Owner::IP, SizeIp(base, oop_sizes, *chooser));
  }
  for (const Owner player : kOwners) {
    const std::optional<Sizes> bets = log_.Bets(player);
    if (!bets) continue;
    // `read` points into `resolved.Rules`, so that vector must not grow or be replaced before this
    // subtraction gives the rule's index. Sizes 33 and 75 turn Auto into Auto(33,75); the other
    // actions stay.
    RaiseRule& rule = resolved.Rules[read[player] - resolved.Rules.data()];
    rule.Actions = ResolveMarkers(std::move(rule.Actions), *bets);
  }
  return resolved;
}

Sizes AutoBuilderActivity::SizeOop(const SolverTask& base, const SizingChooser& chooser) {
  log_.BeginStage({.Current = Owner::OOP});
  return ChooseSizes(Solve(WithFlopBets(base, {.OOP = CandidateSizes()})), kOopNode, chooser);
}

Sizes AutoBuilderActivity::SizeIp(const SolverTask& base, const std::optional<Sizes>& oop_sizes,
                                  const SizingChooser& chooser) {
  log_.BeginStage({.Current = Owner::IP, .Offset = 0, .Scale = 0.5});
  const std::string check_range = GetCheckRange(Solve(WithFlopBets(base, {.OOP = oop_sizes})));
  // An OOP that never checks leaves IP no flop bet to size. The empty list is still logged, so
  // IP's marker is resolved to no sizes, not left open.
  if (check_range.empty()) return {};

  // OOP can only check in this trial, so IP meets exactly the range that checked in the last one.
  log_.BeginStage({.Current = Owner::IP, .Offset = 0.5, .Scale = 0.5});
  SolverTask after_check = WithFlopBets(base, {.IP = CandidateSizes(), .OOP = Sizes()});
  after_check.OOPRange = check_range;
  return ChooseSizes(Solve(after_check), kIpNode, chooser);
}

AccessorAdapter AutoBuilderActivity::Solve(const SolverTask& task) {
  const auto solver = CfrSolver::Create(GetBuilder(task), control_);
  const auto trial = std::make_shared<CfrSolverSimpleActivity>(solver, kTrial);
  // `Run` works on this thread until the trial ends, so the log must have the trial before that
  // for readers to see its progress.
  log_.SetTrial(trial);
  trial->Run();
  return trial->Solver().Snapshot();
}

std::shared_ptr<const CfrStaticBuilder> AutoBuilderActivity::GetBuilder(const SolverTask& task) const {
  return context_.Backend->GetStaticBuilder(context_.GetWork(task), control_.StopToken());
}

}  // namespace quandrel
