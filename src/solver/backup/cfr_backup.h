#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "static/cfr_static.h"
#include "static/street/street_locator.h"

namespace quandrel {

/// Keeps the reach and the counterfactual values that passes found on some streets, to be read without another pass.
///
/// It takes no lock. Rows of different streets or players may be written at once; its owner keeps readers away then.
class CfrBackup {
 public:
  struct Options {
    bool MarkAll = false;  ///< A row that was never written reads as NaN instead of being absent.
    bool WithCumulatives = true;
  };

  /// One written row, which is good for as long as the backup keeps its street.
  struct NodeValues {
    const StructureMeta* Node = nullptr;
    quandrel::Owner Owner = quandrel::Owner::IP;
    quandrel::Runouts Runouts;
    std::span<const float> Content;
  };

  /// With no streets.
  explicit CfrBackup(std::shared_ptr<const CfrStatic> cfr_static);
  CfrBackup(const CfrBackup&) = delete;

  const std::shared_ptr<const CfrStatic>& Static() const { return static_; }

  /// Makes room for both players on every flop and turn street.
  void Preallocate(Options options);

  /// Keeps this street alone, with no row written. Streets of one phase that are selected in turn share their rows.
  void Select(const Street& street);

  /// Keeps no street.
  void Clear();

  bool Contains(const Street& street) const { return entries_[street.Index] != nullptr; }

  /// `node` lies on the street, and `values` has one float for each of the owner's pockets there. A street without
  /// room takes nothing. All nodes at which the owner has the same range share one cumulative row.
  void WriteCumulative(const Street& street, int node, Owner owner, std::span<const float> values);
  void WriteCounterfactual(const Street& street, int node, Owner owner, std::span<const float> values);

  /// The row in place; none unless it was written. `node` lies on the street.
  std::optional<std::span<const float>> FindCumulative(const Street& street, int node, Owner owner) const;
  std::optional<std::span<const float>> FindCounterfactual(const Street& street, int node, Owner owner) const;

  /// A copy of the row; none also when the runouts lead to no street of the node's phase.
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner, Runouts runouts) const;

  /// The written counterfactual rows of a street: IP's, then OOP's, each in node order.
  std::vector<NodeValues> GetCounterfactuals(const Street& street) const;

  std::string ToString() const;

 private:
  class Rows;
  struct Entry;

  /// The row of each node within the block of its street.
  struct Layout {
    std::vector<int> RowOf;
    PhaseContainer<int> RowCounts;
  };

  static Layout LayOutByNode(const StructureTree& tree);
  static Layout LayOutByRangeNode(const StructureTree& tree, Owner owner);
  std::shared_ptr<Entry> CreateEntry(Phase phase, Pair<int> range_sizes, Options options) const;

  std::shared_ptr<const CfrStatic> static_;
  Pair<Layout> cumulative_layouts_;
  Layout counterfactual_layout_;
  std::vector<std::shared_ptr<Entry>> entries_;        ///< By street index.
  PhaseContainer<std::shared_ptr<Entry>> selectable_;  ///< With room for any street of the phase.
};

}  // namespace quandrel
