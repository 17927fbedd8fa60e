/*
 * Runs one pass over a street and, by recursion, over the streets that follow it. For each segment
 * of the street's program the villain's reach is multiplied downwards, the next streets turn the
 * reach at the draws into values, the leaves are evaluated, and the hero's values are added up to
 * the roots, with any regret update on the way. Reach enters through a Source and values leave
 * through a Target, so the top of a pass and a parent street share the same code. Only the hero's
 * regrets change in a pass, so the villain's can be read throughout.
 */
#include "calculator/street_calculator.h"

#include <algorithm>
#include <array>

#include <boost/dynamic_bitset.hpp>

#include "static/work/solver_work.h"
#include "utilities/concurrency/qd_task.h"

namespace quandrel {
namespace {

/// Room for the mask of a locked strategy's free pockets.
using FreePockets = std::array<float, kMaxPaddedSize>;

Regrets RegretsOf(const CfrPlusStrategy& strategy) {
  return {strategy.Row(0).data(), PaddedSize(strategy.RangeSize())};
}

Regrets RegretsOf(const CfrPlusStrategy& strategy, FreePockets& is_free) {
  Regrets regrets = RegretsOf(strategy);
  const LockMeta& lock = strategy.LockMeta();
  if (lock.Type == LockMeta::LockType::None) return regrets;
  std::fill_n(is_free.begin(), regrets.Stride, 0.0f);
  // A full lock has no list of free pockets, so every entry stays 0. The mask lives in the
  // caller's array and is good until the next call fills it again.
  for (int pocket = 0; lock.PocketUnlock && pocket < strategy.RangeSize(); ++pocket) {
    is_free[pocket] = lock.PocketUnlock->test(pocket) ? 1 : 0;
  }
  regrets.IsFree = is_free.data();
  return regrets;
}

/// The place among a segment's draws of the one that leads to this root of the next street.
int DrawOf(const Segment& segment, const Segment::Junction& root) {
  // The draws must be sorted by position. With draws at 2, 5 and 9, a root at 5 gives 1; one at 6
  // would land on the draw at 9, which the check refuses.
  const auto draw = std::ranges::lower_bound(segment.Draws, root.Position, {}, &Segment::Junction::Position);
  Preconditions::IsTrue(draw != segment.Draws.end() && draw->Position == root.Position,
                        "the filter covers the path to each root");
  return static_cast<int>(draw - segment.Draws.begin());
}

}  // namespace

StreetCalculator::StreetCalculator(const PassContext& context, const Street& street)
    : context_(context),
      street_(street),
      hero_(context.Pass.Hero),
      villain_(Opponent(hero_)),
      program_(context.Operations.For(street.Phase(), hero_)),
      listener_(context.Pass.Listener && context.Pass.Listener->Observes(street) ? context.Pass.Listener : nullptr),
      storage_(context.Pool.Rent(street.Phase(), context.Pass.WithBestResponse)),
      reach_(storage_->Reach),
      values_(storage_->Values[0].Nodes),
      best_values_(storage_->Values[1].Nodes) {
  // Checked once for each street entered. Streets that finished before a cancellation keep the
  // regrets they have updated.
  context.Pass.Token.ThrowIfCancellationRequested();
  reach_.Reshape(street.RangeSize(villain_));
  values_.Reshape(street.RangeSize(hero_));
  if (context.Pass.WithBestResponse) best_values_.Reshape(street.RangeSize(hero_));
}

RootCalculatorTarget StreetCalculator::Descend(Runouts runouts, Source source) {
  // Streets above the wanted runouts, or without static data, are only passed through: the
  // villain's reach goes on down, and no values are added up on them.
  if (street_.StaticData() && street_.Runouts.Count() >= runouts.Count()) return CalculateRoots(source);

  const Segment& segment = program_.Segments.front();
  Multiply(segment, source);
  const Street* child = street_.FindChild(runouts);
  if (!child) return {};
  // The child reads this calculator's reach through the lambda, so this one has to outlive the
  // call.
  return StreetCalculator(context_, *child).Descend(runouts, [&](const Segment::Junction& root, Content reach) {
    LoadFromDraw(segment, *child, root, reach);
  });
}

RootCalculatorTarget StreetCalculator::CalculateRoots(Source source) {
  RootCalculatorTarget result{&street_};
  const auto collect = [&](const Segment::Junction& root) {
    if (!context_.Pass.WithBestResponse) return;
    Cumulative reach(street_.RangeSize(villain_));
    // Asking the source again gives the reach at the root, whatever the segment has since written
    // to its rows.
    source(root, reach);
    result.Roots.push_back(
        {root.Node, std::move(reach), Counterfactual(values_[root.Value]), Counterfactual(best_values_[root.Value])});
  };
  Calculate(source, collect, Children::InParallel);
  return result;
}

void StreetCalculator::Calculate(Source source, Target target, Children children) {
  street_.StaticData()->PrefetchFor(hero_);
  street_.Mappers[hero_].PrefetchAddUp();
  for (const Segment& segment : program_.Segments) {
    // The order is fixed: the children need the reach at the draws, the decisions need the values
    // of draws and leaves, and the roots are handed on before the next segment works in the same
    // storage.
    Multiply(segment, source);
    if (!segment.Draws.empty()) CalculateChildren(segment, children);
    EvaluateLeaves(segment);
    AddUp(segment);
    if (context_.Pass.WithBestResponse) AddUpBestResponse(segment);
    for (const Segment::Junction& root : segment.Roots) target(root);
  }
}

void StreetCalculator::Multiply(const Segment& segment, Source source) {
  for (const Segment::Junction& root : segment.Roots) {
    source(root, reach_[root.Reach]);
    ReportReach(root.Node, root.Reach);
  }
  StrategyStreetContainer& strategies = StrategiesOf(villain_);
  // The operations have to be listed so that a node comes after whatever fills its row. Locks need
  // no mask here, since locked pockets store their probabilities in place of regrets.
  for (const Segment::Operation& operation : segment.Multiply) {
    ApplyProbabilities(RegretsOf(strategies[operation.Node]), operation.Slot, operation.ChildSlots, operation.Kept,
                       reach_);
    for (size_t action = 0; listener_ && action < operation.ChildSlots.size(); ++action) {
      ReportReach(context_.Static.Tree()[operation.Node].Meta.Children[action], operation.ChildSlots[action]);
    }
  }
}

// Either way the children are added in child order, so both give the same bits.
void StreetCalculator::CalculateChildren(const Segment& segment, Children children) {
  for (ValueRows& rows : ValueRowsInUse()) {
    // The children add to these rows, so they have to start at 0.
    for (const Segment::Junction& draw : segment.Draws)
      std::fill_n(rows.Nodes.Row(draw.Value), PaddedSize(rows.Nodes.Size()), 0.0f);
  }
  children == Children::InParallel ? CalculateInParallel(segment) : CalculateInSequence(segment);
  for (const Segment::Junction& draw : segment.Draws) ReportValues(draw.Node, draw.Value);
}

void StreetCalculator::CalculateInSequence(const Segment& segment) {
  for (const Street* child : street_.Children) {
    CalculateChild(segment, *child, Children::InSequence,
                   [&](ValueRows& rows, int draw, std::span<const float> values) {
                     child->Mappers[hero_].AddUp(rows.Nodes[segment.Draws[draw].Value], values);
                   });
  }
}

void StreetCalculator::CalculateInParallel(const Segment& segment) {
  const QdTask& runner = *context_.Static.Work()->Runner();
  const size_t count = street_.Children.size(), threads = runner.Concurrency();
  // With 48 children on 8 threads, numbers 40 to 47 run their own children in parallel.
  runner.ForkJoin(count, [&](size_t child) {
    // The last turns share out their rivers, or threads would stand idle while the slowest one finishes.
    const Children children = threads > 1 && child + threads >= count ? Children::InParallel : Children::InSequence;
    CalculateChild(segment, *street_.Children[child], children,
                   [&](ValueRows& rows, int draw, std::span<const float> values) {
                     // Each child has rows of its own, so the tasks need no lock: with 3 draws,
                     // draw 1 of child 2 goes to row 2 × 3 + 1 = 7.
                     std::copy_n(values.data(), values.size(),
                                 rows.Children.Row(static_cast<int>(child * segment.Draws.size()) + draw));
                   });
  });
  for (ValueRows& rows : ValueRowsInUse()) {
    // The sums wait until all children are done because float addition depends on its order. The
    // row counter walks through the same layout that the tasks wrote.
    for (int row = 0; const Street* child : street_.Children) {
      for (const Segment::Junction& draw : segment.Draws)
        child->Mappers[hero_].AddUp(rows.Nodes[draw.Value], rows.Children[row++]);
    }
  }
}

void StreetCalculator::CalculateChild(const Segment& segment, const Street& child, Children children,
                                      Export export_values) {
  StreetCalculator calculator(context_, child);
  const auto load = [&](const Segment::Junction& root, Content reach) { LoadFromDraw(segment, child, root, reach); };
  const auto hand_up = [&](const Segment::Junction& root) {
    // Kind 0 is the values under the current strategies and kind 1 those of the best response.
    // Parent and child share the pass, so they have the same kinds in use.
    for (size_t kind = 0; ValueRows & rows : ValueRowsInUse()) {
      export_values(rows, DrawOf(segment, root), calculator.storage_->Values[kind++].Nodes[root.Value]);
    }
  };
  calculator.Calculate(load, hand_up, children);
}

void StreetCalculator::LoadFromDraw(const Segment& segment, const Street& child, const Segment::Junction& root,
                                    Content reach) const {
  child.Mappers[villain_].Map(reach, reach_[segment.Draws[DrawOf(segment, root)].Reach]);
}

std::span<StreetCalculator::ValueRows> StreetCalculator::ValueRowsInUse() const {
  return std::span(storage_->Values).first(context_.Pass.WithBestResponse ? 2 : 1);
}

void StreetCalculator::EvaluateLeaves(const Segment& segment) {
  const IStaticData& data = *street_.StaticData();
  data.EvaluateConfrontation({segment.Showdowns, reach_, values_, RegretsIn(street_, segment, hero_), segment.Partners},
                             hero_);
  data.EvaluateWeights({segment.Folds, reach_, values_, NextVillainRegrets(segment)}, hero_);

  for (const Segment::Leaf& leaf : segment.Leaves) {
    ReportValues(leaf.Node, leaf.Value);
    // The hero has no decision left at a leaf, so both kinds of value start alike there. The copy
    // comes before AddUp, which may write over the leaf's row.
    if (context_.Pass.WithBestResponse)
      std::copy_n(values_.Row(leaf.Value), PaddedSize(values_.Size()), best_values_.Row(leaf.Value));
  }
}

void StreetCalculator::AddUp(const Segment& segment) {
  StrategyStreetContainer& strategies = StrategiesOf(hero_);
  FreePockets is_free;
  for (const auto& [node, slot, child_slots, is_hero, kept, written] : segment.AddUp) {
    // The target is the written row if there is one, else the slot: slot 5 with none written gives
    // 5, with 7 written gives 7, and with -1 written the decision is skipped, its regrets
    // included.
    if (is_hero && written.value_or(slot) >= 0) {
      Aggregate(RegretsOf(strategies[node], is_free), context_.Pass.Update, child_slots, written.value_or(slot),
                values_);
    } else if (!is_hero) {
      AddRows(child_slots, slot, values_);
    }
    ReportValues(node, slot);
  }
}

void StreetCalculator::AddUpBestResponse(const Segment& segment) {
  StrategyStreetContainer& strategies = StrategiesOf(hero_);
  FreePockets is_free;
  for (const auto& [node, slot, child_slots, is_hero, kept, written] : segment.AddUp) {
    // An update in AddUp has already changed the regrets by now, but only those of free pockets,
    // and the best response uses just the locked ones.
    if (is_hero && written.value_or(slot) >= 0) {
      AggregateBestResponse(RegretsOf(strategies[node], is_free), child_slots, written.value_or(slot), best_values_);
    } else if (!is_hero) {
      AddRows(child_slots, slot, best_values_);
    }
  }
}

void StreetCalculator::ReportReach(int node, int slot) const {
  if (listener_) listener_->OnCumulative(street_, node, villain_, reach_[slot]);
}

void StreetCalculator::ReportValues(int node, int slot) const {
  if (listener_) listener_->OnCounterfactual(street_, node, hero_, values_[slot]);
}

std::span<const float> StreetCalculator::RegretsIn(const Street& street, const Segment& segment, Owner owner) const {
  const StrategyStreetContainer* strategies = context_.Strategies.GetStrategy(street, owner);
  const std::optional<Segment::NodeRange>& nodes = segment.Decisions[owner];
  return strategies && nodes ? strategies->RowsOf(nodes->First, nodes->Last) : std::span<const float>();
}

// After its last segment a thread most often goes on to the next river.
std::span<const float> StreetCalculator::NextVillainRegrets(const Segment& segment) const {
  // The segment has to be the program's own element and not a copy, as its address leads to the
  // next one.
  if (&segment != &program_.Segments.back()) return RegretsIn(street_, *(&segment + 1), villain_);
  const std::span<const Street> later = context_.Static.Streets().Streets().subspan(street_.Index + 1);
  // The next street counts only while it has the same phase, as the first segment looked up below
  // belongs to this phase's program.
  if (later.empty() || later.front().Phase() != street_.Phase()) return {};
  return RegretsIn(later.front(), program_.Segments.front(), villain_);
}

StrategyStreetContainer& StreetCalculator::StrategiesOf(Owner owner) const {
  // Every street that a pass enters needs the villain's strategies, and those that it calculates
  // need the hero's too.
  return Preconditions::NotNull(context_.Strategies.GetStrategy(street_, owner), "strategies");
}

}  // namespace quandrel
