/*
 * Plays a sweep through once without any reach, to record which slot each addition and reading
 * uses. `Create` walks the villain's list, reading the hero pockets whose bound has been reached
 * before it adds the next villain pocket. A reading marks its sums as kept, which makes the next
 * addition to them open a new slot. The evaluation can therefore finish all additions before it
 * reads anything.
 */
#include "static/showdown/sweep_plan.h"

#include <array>
#include <numeric>

#include "cards/card.h"
#include "static/content/content_set.h"

namespace quandrel {
namespace {

/// Follows a sweep in list order, and notes where each of its additions and readings finds the sums.
class Planner {
 public:
  explicit Planner(const CardRemoval& cards)
      : cards_(cards), plan_{std::vector<SweepPlan::Step>(cards.Villain.size())} {
    if (cards.IsCounted) plan_.StepCounts.resize(cards.Villain.size());
    // Round r holds the r-th addition of each card group that has so many.
    std::array<int, kCardCount> rounds{};
    next_in_round_.resize(2 * cards.Villain.size() + 1);
    // A counting sort: round r is tallied at r + 1, so that the partial sums give its first turn.
    // Pockets AK, AQ and AK make rounds of 3, 2 and 1 additions, which start at turns 0, 3 and 5.
    for (const PocketCards& pocket : cards.Villain) {
      for (const int group : {pocket.FirstGroup, pocket.SecondGroup}) ++next_in_round_[++rounds[group]];
    }
    std::partial_sum(next_in_round_.begin(), next_in_round_.end(), next_in_round_.begin());
  }

  void Add(size_t pocket) {
    const PocketCards& villain = cards_.Villain[pocket];
    plan_.Steps[pocket].Total = Advance(total_);
    if (cards_.IsCounted) plan_.StepCounts[pocket].Total = villain.Weight;
    AddToCard(by_card_[villain.FirstGroup], pocket, villain.FirstCount);
    AddToCard(by_card_[villain.SecondGroup], pocket, villain.SecondCount);
  }

  SweepPlan::Sums Read(size_t pocket) {
    const PocketCards& hero = cards_.Hero[pocket];
    return {Keep(total_), Keep(by_card_[hero.FirstGroup]), Keep(by_card_[hero.SecondGroup])};
  }

  SweepPlan Finish(std::vector<SweepPlan::Reading> readings) {
    plan_.Readings = std::move(readings);
    return std::move(plan_);
  }

 private:
  struct Sum {
    uint16_t Slot = 0;
    bool IsKept = true;
    int Additions = 0;
  };

  void AddToCard(Sum& sum, size_t pocket, uint8_t count) {
    const int turn = next_in_round_[sum.Additions++]++;
    // Two turns fit in a step, so turn 3 is the second addition of step 1. A braced list is
    // evaluated from left to right, so `From` is the slot before `Advance` changes it.
    plan_.Steps[turn / 2].ByCard[turn % 2] = {static_cast<uint16_t>(pocket), sum.Slot, Advance(sum)};
    if (cards_.IsCounted) plan_.StepCounts[turn / 2].ByCard[turn % 2] = count;
  }

  uint16_t Advance(Sum& sum) {
    if (sum.IsKept) sum.Slot = ++last_slot_;
    sum.IsKept = false;
    return sum.Slot;
  }

  static uint16_t Keep(Sum& sum) {
    sum.IsKept = true;
    return sum.Slot;
  }

  CardRemoval cards_;
  SweepPlan plan_;
  std::vector<int> next_in_round_;
  Sum total_;
  std::array<Sum, kCardCount> by_card_;
  uint16_t last_slot_ = 0;
};

}  // namespace

SweepPlan SweepPlan::Create(const CardRemoval& cards, std::span<const Power> powers) {
  Planner planner(cards);
  std::vector<Reading> readings(PaddedSize(static_cast<int>(cards.Hero.size())));
  // Needs powers whose bounds ascend. With {1, 3}, `Beaten` is read after one addition and
  // `NotWinning` after three. The pass with `added` at the list's length serves pockets that beat
  // or tie everything.
  for (size_t added = 0, win = 0, tie = 0; added <= cards.Villain.size(); ++added) {
    for (; win < powers.size() && powers[win].Win == added; ++win) readings[win].Beaten = planner.Read(win);
    for (; tie < powers.size() && powers[tie].Tie == added; ++tie) readings[tie].NotWinning = planner.Read(tie);
    if (added < cards.Villain.size()) planner.Add(added);
  }
  for (size_t pocket = 0; pocket < cards.Hero.size(); ++pocket) {
    readings[pocket].All = planner.Read(pocket);
    readings[pocket].Sibling = cards.Hero[pocket].Sibling;
  }
  return planner.Finish(std::move(readings));
}

}  // namespace quandrel
