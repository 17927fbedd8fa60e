#include "service/tree/bet_sizer.h"

#include <algorithm>

#include <fmt/core.h>

#include "service/tree/chips.h"

namespace quandrel {
namespace {

constexpr double kLeastShareOfPot = 1e-6;

bool IsSpent(std::optional<int> limit, int count) { return limit && count >= *limit; }

RuleSpot SpotOf(const BettingState& state) {
  return {.Player = state.Player,
          .State = state.FacesBet() ? RuleState::Raise : RuleState::Bet,
          .Phase = state.Phase,
          .StreetRaises = state.StreetRaises(),
          .HandRaises = state.HandRaises};
}

bool HasMeaning(const BetSize& size, bool faces_bet) { return faces_bet || size.Unit != BetSize::Kind::Multiple; }

ArgumentException NoBetToMultiply(const BetSize& size) {
  return ArgumentException(fmt::format("The action \"{}\" can only raise: there is no bet to multiply", size.Text));
}

std::vector<BetSize> ParseSizes(const RaiseRule& rule) {
  std::vector<BetSize> sizes;
  for (const std::string& action : rule.Actions) {
    const BetSize& size = sizes.emplace_back(BetSize::Parse(action));
    if (!HasMeaning(size, rule.State != RuleState::Bet)) throw NoBetToMultiply(size);
  }
  return sizes;
}

}  // namespace

BetSizer::BetSizer(const SolverTask& task, const Stakes& stakes) : task_(task), stakes_(stakes) {
  for (const RaiseRule& rule : task.Rules) sizes_.push_back(ParseSizes(rule));
  for (const TreeModification& modification : task.Modifications) {
    edits_[QD_GUARD(NotNull, modification.NodeId)].Edits.push_back(
        {modification.Operation == ModificationOperation::Add, BetSize::Parse(QD_GUARD(NotNull, modification.Action))});
  }
}

BetSizer::Bets BetSizer::BetsAt(const BettingState& state, const std::string& code) {
  Bets bets = RuleBets(state);
  if (const auto found = edits_.find(code); found != edits_.end()) {
    found->second.Used = true;
    for (const Edit& edit : found->second.Edits) Apply(edit, state, code, bets);
  }
  return bets;
}

void BetSizer::RequireAllModificationsUsed() const {
  for (const auto& [code, edits] : edits_) {
    if (!edits.Used) throw ArgumentException(fmt::format("The tree has no decision \"{}\" to modify", code));
  }
}

double BetSizer::Allin(const BettingState& state) const { return TidyChips(stakes_.Effective() - state.Settled); }

std::optional<double> BetSizer::MinRaise(const BettingState& state) const {
  if (!state.FacesBet() || !CanBet(state)) return std::nullopt;
  // Between two players, the last increment is the amount to call.
  return std::min(TidyChips(2 * state.Faced - state.Own), Allin(state));
}

BetSizer::Bets BetSizer::RuleBets(const BettingState& state) const {
  const bool leads_after_call = state.Player == Owner::OOP && !state.FacesBet() && state.OopCalledLastStreet;
  if (!CanBet(state) || (task_.NoDonkAfterCall && leads_after_call)) return {};

  const RaiseRule* rule = FindAppliedRule(task_.Rules, SpotOf(state));
  if (!rule) return {};

  Bets bets;
  for (const BetSize& size : sizes_[rule - task_.Rules.data()]) {
    if (HasMeaning(size, state.FacesBet())) bets.emplace(AmountOf(size, state), size.Text);
  }
  if (!bets.empty() && AddsAllin(state)) bets.emplace(Allin(state), "allin");
  return bets;
}

bool BetSizer::AddsAllin(const BettingState& state) const {
  if (state.FacesBet() || !task_.ExtraAllinPotForBetThreshold) return false;
  return Allin(state) <= TidyChips((*task_.ExtraAllinPotForBetThreshold)[state.Player] * PotAfterCall(state));
}

void BetSizer::Apply(const Edit& edit, const BettingState& state, const std::string& code, Bets& bets) const {
  if (!CanBet(state)) throw ArgumentException(fmt::format("No bet is possible at \"{}\": a player is all-in", code));
  if (!HasMeaning(edit.Size, state.FacesBet())) throw NoBetToMultiply(edit.Size);
  const double amount = AmountOf(edit.Size, state);
  if (edit.Adds) {
    bets.emplace(amount, edit.Size.Text);
  } else if (bets.erase(amount) == 0) {
    throw ArgumentException(fmt::format("There is no bet \"{}\" to delete at \"{}\"", edit.Size.Text, code));
  }
}

double BetSizer::AmountOf(const BetSize& size, const BettingState& state) const {
  double amount = std::max(NominalAmount(size, state), MinRaise(state).value_or(0));
  if (amount >= Allin(state) || IsSpent(task_.PushFoldLimit, state.StreetBets)) return Allin(state);
  if (!state.FacesBet() && amount < kLeastShareOfPot * PotAfterCall(state)) {
    throw ArgumentException(fmt::format("The action \"{}\" bets less than a millionth of the pot", size.Text));
  }
  if (task_.BetsRounding) amount = std::max(RoundBet(amount), MinRaise(state).value_or(0));
  return PassesAllinThreshold(amount, state) ? Allin(state) : amount;
}

double BetSizer::NominalAmount(const BetSize& size, const BettingState& state) const {
  switch (size.Unit) {
    case BetSize::Kind::PotPercent:
      return TidyChips(state.Faced + PotAfterCall(state) * size.Number / 100);
    case BetSize::Kind::Multiple:
      return TidyChips(state.Faced * size.Number);
    case BetSize::Kind::Chips:
      return TidyChips(size.Number);
    case BetSize::Kind::Allin:
      break;
  }
  return Allin(state);
}

bool BetSizer::PassesAllinThreshold(double amount, const BettingState& state) const {
  const auto& by_position = state.FacesBet() ? task_.RaiseAllinThreshold : task_.BetAllinThreshold;
  const double threshold = by_position ? (*by_position)[state.Player] : task_.AllinThreshold;
  return TidyChips(state.Settled + amount) >= TidyChips(std::min(1.0, threshold) * stakes_.Effective());
}

}  // namespace quandrel
