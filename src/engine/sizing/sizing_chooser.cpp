/*
 * Turns a marker into a limit on bet sizes and picks those sizes from weighted amounts. A fixed
 * limit goes straight to the subset search of `TreeSizeingChooser`, while plain "Auto" first looks
 * at the shape of the weights to decide between one size and two. The rest serves the trial
 * solves, with the candidate sizes and a task under a small fixed set of rules.
 */
#include "engine/sizing/sizing_chooser.h"

#include <algorithm>

namespace quandrel {
namespace {

constexpr double kLowestPeak = 0.2;  // Of the largest weight.
constexpr double kPeakFoot = 0.85;   // A peak hides further maxima until the weights fall below this share of it.
constexpr double kAllinThreshold = 0.67;

// The weights must not be empty, as their maximum is taken. With 10, 8, 9 the peak at 10 closes at
// 8, which is below 8.5, so 9 counts as a second; with 10, 9, 9.5 it stays open and the count is
// one. Weights that are all zero have no peak.
int CountPeaks(std::span<const float> weights) {
  const double threshold = kLowestPeak * std::ranges::max(weights);
  int count = 0;
  float open_peak = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    const float weight = weights[i];
    if (kPeakFoot * open_peak > weight) open_peak = 0;
    const bool is_maximum =
        (i == 0 || weights[i - 1] <= weight) && (i + 1 == weights.size() || weights[i + 1] <= weight);
    if (is_maximum && weight > threshold && open_peak == 0) {
      ++count;
      open_peak = weight;
    }
  }
  return count;
}

// The base of 1 makes each size cost `StepCost` itself, instead of scaling that cost with the
// total weight.
std::vector<int> ChooseAtMost(const TreeSizeingChooser& input, int count) { return input.Choose(count, 1).Indices; }

std::vector<int> ChooseByPeaks(const TreeSizeingChooser& input) {
  if (input.Amounts.empty()) return {};
  if (CountPeaks(input.Weights) > 1) return ChooseAtMost(input, 2);

  // A player who likes the largest candidate best gets a second size, unless that very one was chosen.
  const std::vector<int> single = ChooseAtMost(input, 1);
  const std::vector<int> largest{static_cast<int>(input.Amounts.size()) - 1};
  // The last amount is taken as the largest, so the amounts must ascend. A tie for the top weight
  // counts too.
  const bool favours_largest = input.Weights.back() == std::ranges::max(input.Weights);
  return favours_largest && single != largest ? ChooseAtMost(input, 2) : single;
}

std::vector<RaiseRule> DefaultRules() {
  std::vector<RaiseRule> rules;
  for (const Owner player : kOwners) {
    for (const Phase phase : kPostflopPhases) {
      for (const RuleState state : {RuleState::Bet, RuleState::Raise}) {
        rules.push_back({player, state, phase, /*RaiseNestingLimit=*/1, /*RaiseGlobalNestingLimit=*/1, {"60%"}});
      }
    }
  }
  rules.push_back({.Actions = {"75%"}});
  return rules;
}

}  // namespace

std::optional<SizingChooser> SizingChooser::ForMarker(std::string_view marker) {
  if (marker == "Auto") return SizingChooser{};
  if (marker == "Auto1") return SizingChooser{1};
  if (marker == "Auto2") return SizingChooser{2};
  return std::nullopt;
}

std::vector<int> SizingChooser::Choose(const TreeSizeingChooser& input) const {
  return SizingCount ? ChooseAtMost(input, *SizingCount) : ChooseByPeaks(input);
}

std::vector<std::string> CandidateSizes() { return {"125%", "100%", "75%", "66%", "50%", "33%", "25%"}; }

// The task's own rules and all-in thresholds are dropped, so its markers do not reach a trial.
SolverTask WithDefaultRules(const SolverTask& task) {
  return {.Stacks = task.Stacks,
          .Flop = task.Flop,
          .Rules = DefaultRules(),
          .ExtraAllinPotForBetThreshold = Pair<double>{0, 0},
          .RaiseAllinThreshold = Pair<double>{kAllinThreshold, kAllinThreshold},
          .BetAllinThreshold = Pair<double>{kAllinThreshold, kAllinThreshold},
          .BetsRounding = task.BetsRounding,
          .PreflopBet = task.PreflopBet,
          .DeadPot = task.DeadPot,
          .IPRange = task.IPRange,
          .OOPRange = task.OOPRange,
          .Payouts = task.Payouts,
          .Rake = task.Rake,
          .Version = 1};
}

}  // namespace quandrel
