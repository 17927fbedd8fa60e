#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/solver_task.h"
#include "engine/sizing/tree_sizeing_chooser.h"

namespace quandrel {

/// What an automatic marker asks for: how many of the candidate sizes to keep at most.
struct SizingChooser {
  std::optional<int> SizingCount;  ///< None for one size for each peak of the weights, up to two.

  /// None for any text but "Auto", "Auto1" and "Auto2".
  static std::optional<SizingChooser> ForMarker(std::string_view marker);

  /// Indices into the input's amounts; there may be none.
  std::vector<int> Choose(const TreeSizeingChooser& input) const;

  /// How many sizes a choice keeps at most.
  int MostSizes() const { return SizingCount.value_or(2); }

  bool operator==(const SizingChooser&) const = default;
  BOOST_DESCRIBE_CLASS(SizingChooser, (), (SizingCount), (), ())
};

/// The flop bets among which a marker's sizes are chosen, as the trials offer them.
std::vector<std::string> CandidateSizes();

/// The task's spot under the small set of sizes with which trial solves are run.
SolverTask WithDefaultRules(const SolverTask& task);

}  // namespace quandrel
