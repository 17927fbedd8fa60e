#pragma once

#include <optional>
#include <span>
#include <vector>

#include "calculator/strategy_kernels.h"
#include "static/street/street.h"
#include "utilities/concurrency/control_token.h"

namespace quandrel {

/// Follows a pass: the villain's reach from the top of a street down, then the hero's values from the bottom up. The
/// calls about one street come from one thread at a time, those about different streets at once. A vector is good only
/// during its call.
class ICalculatorListener {
 public:
  virtual ~ICalculatorListener() = default;

  /// Whether it wants the calls about this street.
  virtual bool Observes(const Street& street) const = 0;

  /// For each root and each child of the villain's decisions, which is wherever that reach changes.
  virtual void OnCumulative(const Street& street, int node, Owner villain, std::span<const float> reach) = 0;

  /// For each node of the filter, on the streets that are calculated and not just passed through.
  virtual void OnCounterfactual(const Street& street, int node, Owner hero, std::span<const float> values) = 0;
};

/// What a pass is to do.
struct Pass {
  Owner Hero = Owner::IP;
  std::optional<RegretUpdate> Update;  ///< None leaves the strategies as they are.
  bool WithBestResponse = false;       ///< Also finds the hero's best response, and returns the values at the roots.
  ICalculatorListener* Listener = nullptr;
  ControlToken Token;  ///< Only cancels: a pause takes effect between passes.
};

/// What a pass with the best response finds at the roots of the first street that it calculates.
struct RootCalculatorTarget {
  struct Root {
    int Node = 0;
    Cumulative VillainCumulative;
    Counterfactual Values;
    Counterfactual BestValues;
  };

  const quandrel::Street* Street = nullptr;
  std::vector<Root> Roots;  ///< Those of the filter, in order.
};

}  // namespace quandrel
