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
  for (int pocket = 0; lock.PocketUnlock && pocket < strategy.RangeSize(); ++pocket) {
    is_free[pocket] = lock.PocketUnlock->test(pocket) ? 1 : 0;
  }
  regrets.IsFree = is_free.data();
  return regrets;
}

/// The place among a segment's draws of the one that leads to this root of the next street.
int DrawOf(const Segment& segment, const Segment::Junction& root) {
  const auto draw = std::ranges::lower_bound(segment.Draws, root.Position, {}, &Segment::Junction::Position);
  Preconditions::IsTrue(draw != segment.Draws.end() && draw->Position == root.Position,
                        "the filter covers the path to each root");
  return static_cast<int>(draw - segment.Draws.begin());
}

void CopyRow(const ContentSet& source, int source_row, ContentSet& target, int target_row) {
  std::copy_n(source.Row(source_row), PaddedSize(source.Size()), target.Row(target_row));
}

}  // namespace

StreetCalculator::StreetCalculator(const PassContext& context, const Street& street)
    : context_(context),
      street_(street),
      hero_(context.Pass.Hero),
      villain_(Opponent(hero_)),
      program_(context.Operations.For(street.Phase(), hero_)),
      listener_(context.Pass.Listener && context.Pass.Listener->Observes(street) ? context.Pass.Listener : nullptr),
      storage_(context.Pool.Rent(street.Phase(), context.Pass.WithBestResponse)) {
  context.Pass.Token.ThrowIfCancellationRequested();
  storage_->Reach.Reshape(street.RangeSize(villain_));
  storage_->Values.Nodes.Reshape(street.RangeSize(hero_));
  storage_->BestValues.Nodes.Reshape(street.RangeSize(hero_));
}

RootCalculatorTarget StreetCalculator::Descend(Runouts runouts, Source source) {
  if (street_.StaticData() && street_.Runouts.Count() >= runouts.Count()) return CalculateRoots(source);

  const Segment& segment = program_.Segments.front();
  Multiply(segment, source);
  const Street* child = street_.FindChild(runouts);
  if (!child) return {};
  return StreetCalculator(context_, *child).Descend(runouts, [&](const Segment::Junction& root, Content reach) {
    child->Mappers[villain_].Map(reach, storage_->Reach[segment.Draws[DrawOf(segment, root)].Reach]);
  });
}

RootCalculatorTarget StreetCalculator::CalculateRoots(Source source) {
  RootCalculatorTarget result{&street_};
  Calculate(source, [&](const Segment::Junction& root) {
    if (!context_.Pass.WithBestResponse) return;
    Cumulative reach(street_.RangeSize(villain_));
    source(root, reach);
    result.Roots.push_back({root.Node, std::move(reach), Counterfactual(storage_->Values.Nodes[root.Value]),
                            Counterfactual(storage_->BestValues.Nodes[root.Value])});
  });
  return result;
}

void StreetCalculator::Calculate(Source source, Target target) {
  street_.StaticData()->Prefetch(hero_);
  for (const Segment& segment : program_.Segments) {
    Multiply(segment, source);
    if (!segment.Draws.empty()) CalculateChildren(segment);
    EvaluateLeaves(segment);
    AddUp(segment);
    if (context_.Pass.WithBestResponse) AddUpBestResponse(segment);
    for (const Segment::Junction& root : segment.Roots) target(root);
  }
}

void StreetCalculator::Multiply(const Segment& segment, Source source) {
  for (const Segment::Junction& root : segment.Roots) {
    source(root, storage_->Reach[root.Reach]);
    ReportReach(root.Node, root.Reach);
  }
  StrategyStreetContainer& strategies = StrategiesOf(villain_);
  for (const Segment::Operation& operation : segment.Multiply) {
    ApplyProbabilities(RegretsOf(strategies[operation.Node]), operation.Slot, operation.ChildSlots, storage_->Reach);
    for (size_t action = 0; listener_ && action < operation.ChildSlots.size(); ++action) {
      ReportReach(context_.Static.Tree()[operation.Node].Meta.Children[action], operation.ChildSlots[action]);
    }
  }
}

void StreetCalculator::CalculateChildren(const Segment& segment) {
  context_.Static.Work()->Runner()->ForkJoin(street_.Children.size(),
                                             [&](size_t child) { CalculateChild(segment, child); });
  AddChildren(segment, storage_->Values);
  if (context_.Pass.WithBestResponse) AddChildren(segment, storage_->BestValues);
  for (const Segment::Junction& draw : segment.Draws) ReportValues(draw.Node, draw.Value);
}

void StreetCalculator::CalculateChild(const Segment& segment, size_t child) {
  const Street& street = *street_.Children[child];
  StreetCalculator calculator(context_, street);
  const auto load = [&](const Segment::Junction& root, Content reach) {
    street.Mappers[villain_].Map(reach, storage_->Reach[segment.Draws[DrawOf(segment, root)].Reach]);
  };
  calculator.Calculate(load, [&](const Segment::Junction& root) {
    const int row = static_cast<int>(child * segment.Draws.size()) + DrawOf(segment, root);
    CopyRow(calculator.storage_->Values.Nodes, root.Value, storage_->Values.Children, row);
    if (context_.Pass.WithBestResponse) {
      CopyRow(calculator.storage_->BestValues.Nodes, root.Value, storage_->BestValues.Children, row);
    }
  });
}

void StreetCalculator::AddChildren(const Segment& segment, ValueRows& rows) const {
  for (const Segment::Junction& draw : segment.Draws)
    std::fill_n(rows.Nodes.Row(draw.Value), PaddedSize(rows.Nodes.Size()), 0.0f);
  for (int row = 0; const Street* child : street_.Children) {
    for (const Segment::Junction& draw : segment.Draws)
      child->Mappers[hero_].AddUp(rows.Nodes[draw.Value], rows.Children[row++]);
  }
}

void StreetCalculator::EvaluateLeaves(const Segment& segment) {
  ContentSet& values = storage_->Values.Nodes;
  const IStaticData& data = *street_.StaticData();
  data.EvaluateConfrontation({segment.Showdowns.Instructions, storage_->Reach, values, RegretsIn(street_, segment, hero_)}, hero_);
  data.EvaluateWeights({segment.Folds.Instructions, storage_->Reach, values, NextVillainRegrets(segment)}, hero_);

  for (const Segment::LeafOperation* leaves : {&segment.Showdowns, &segment.Folds}) {
    for (size_t i = 0; i < leaves->Nodes.size(); ++i) {
      const int slot = leaves->Instructions[i].Target;
      ReportValues(leaves->Nodes[i], slot);
      if (context_.Pass.WithBestResponse) CopyRow(values, slot, storage_->BestValues.Nodes, slot);
    }
  }
}

void StreetCalculator::AddUp(const Segment& segment) {
  StrategyStreetContainer& strategies = StrategiesOf(hero_);
  FreePockets is_free;
  for (const auto& [node, slot, child_slots, is_hero] : segment.AddUp) {
    if (is_hero) {
      Aggregate(RegretsOf(strategies[node], is_free), context_.Pass.Update, child_slots, slot, storage_->Values.Nodes);
    } else {
      AddRows(child_slots, slot, storage_->Values.Nodes);
    }
    ReportValues(node, slot);
  }
}

void StreetCalculator::AddUpBestResponse(const Segment& segment) {
  StrategyStreetContainer& strategies = StrategiesOf(hero_);
  FreePockets is_free;
  for (const auto& [node, slot, child_slots, is_hero] : segment.AddUp) {
    if (is_hero) {
      AggregateBestResponse(RegretsOf(strategies[node], is_free), child_slots, slot, storage_->BestValues.Nodes);
    } else {
      AddRows(child_slots, slot, storage_->BestValues.Nodes);
    }
  }
}

void StreetCalculator::ReportReach(int node, int slot) const {
  if (listener_) listener_->OnCumulative(street_, node, villain_, storage_->Reach[slot]);
}

void StreetCalculator::ReportValues(int node, int slot) const {
  if (listener_) listener_->OnCounterfactual(street_, node, hero_, storage_->Values.Nodes[slot]);
}

std::span<const float> StreetCalculator::RegretsIn(const Street& street, const Segment& segment, Owner owner) const {
  const StrategyStreetContainer* strategies = context_.Strategies.GetStrategy(street, owner);
  const std::optional<Segment::NodeRange>& nodes = segment.Decisions[owner];
  return strategies && nodes ? strategies->RowsOf(nodes->First, nodes->Last) : std::span<const float>();
}

// After its last segment a thread most often goes on to the next river.
std::span<const float> StreetCalculator::NextVillainRegrets(const Segment& segment) const {
  if (&segment != &program_.Segments.back()) return RegretsIn(street_, *(&segment + 1), villain_);
  const std::span<const Street> later = context_.Static.Streets().Streets().subspan(street_.Index + 1);
  if (later.empty() || later.front().Phase() != street_.Phase()) return {};
  return RegretsIn(later.front(), program_.Segments.front(), villain_);
}

StrategyStreetContainer& StreetCalculator::StrategiesOf(Owner owner) const {
  return Preconditions::NotNull(context_.Strategies.GetStrategy(street_, owner), "strategies");
}

}  // namespace quandrel
