#pragma once

#include "calculator/calculator_operations.h"
#include "calculator/calculator_pool.h"
#include "calculator/pass.h"
#include "calculator/strategy_container.h"
#include "utilities/function_ref.h"

namespace quandrel {

/// What all the streets of one pass share.
struct PassContext {
  const CfrStatic& Static;
  const CalculatorOperations& Operations;
  CalculatorPool& Pool;
  const StrategyContainer& Strategies;
  const quandrel::Pass& Pass;
};

/// One street's share of a pass, with its working rows.
class StreetCalculator {
 public:
  /// Fills in the villain's reach at a root.
  using Source = FunctionRef<void(const Segment::Junction& root, Content reach)>;

  StreetCalculator(const PassContext& context, const Street& street);

  /// Passes through the streets above that of `runouts`, and those without showdown data, and calculates the first
  /// other.
  RootCalculatorTarget Descend(Runouts runouts, Source source);

 private:
  using ValueRows = StreetCalculatorStorage::ValueRows;

  /// Is told of each root once its values are ready, and before their rows are used again.
  using Target = FunctionRef<void(const Segment::Junction& root)>;

  /// Takes a child street's values at the root behind one of the segment's draws, for this street's `rows`.
  using Export = FunctionRef<void(ValueRows& rows, int draw, std::span<const float> values)>;

  enum class Children { InSequence, InParallel };

  void Calculate(Source source, Target target, Children children);
  RootCalculatorTarget CalculateRoots(Source source);

  void Multiply(const Segment& segment, Source source);
  void CalculateChildren(const Segment& segment, Children children);
  void CalculateInSequence(const Segment& segment);
  void CalculateInParallel(const Segment& segment);
  void CalculateChild(const Segment& segment, const Street& child, Children children, Export export_values);
  void LoadFromDraw(const Segment& segment, const Street& child, const Segment::Junction& root, Content reach) const;
  std::span<ValueRows> ValueRowsInUse() const;
  void EvaluateLeaves(const Segment& segment);
  void AddUp(const Segment& segment);
  void AddUpBestResponse(const Segment& segment);

  void ReportReach(int node, int slot) const;
  void ReportValues(int node, int slot) const;
  std::span<const float> RegretsIn(const Street& street, const Segment& segment, Owner owner) const;
  std::span<const float> NextVillainRegrets(const Segment& segment) const;
  StrategyStreetContainer& StrategiesOf(Owner owner) const;

  const PassContext context_;
  const Street& street_;
  const Owner hero_;
  const Owner villain_;
  const StreetProgram& program_;
  ICalculatorListener* const listener_;  ///< Null if none observes this street.
  const CalculatorPool::Lease storage_;
  ContentSet& reach_;
  ContentSet& values_;
  ContentSet& best_values_;
};

}  // namespace quandrel
