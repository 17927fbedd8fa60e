/*
 * Stores rows of floats per street, and finds each through a layout that maps nodes to rows. An
 * entry holds both players' counterfactual rows and, if asked for, their cumulative rows; a street
 * with a null entry drops writes and finds nothing. Room comes either from `Preallocate`, with a
 * separate entry for each flop and turn street, or from `Select`, which lends one entry per phase
 * to a single street. It must be made before a pass writes.
 */
#include "solver/backup/cfr_backup.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace quandrel {
namespace {

constexpr auto kUnknownRow = [] {
  std::array<float, kMaxPaddedSize> row{};
  row.fill(-std::numeric_limits<float>::quiet_NaN());
  return row;
}();

}  // namespace

/// One player's rows of one kind on a street.
class CfrBackup::Rows {
 public:
  // The layout is a pointer to a member of the backup, which cannot be copied, so it holds while
  // the backup lives. `written_` takes its size from `contents_`, which must therefore be declared
  // first.
  Rows(const Layout& layout, Phase phase, int range_size, bool mark_all)
      : layout_(&layout),
        contents_(layout.RowCounts[phase], range_size),
        written_(contents_.Count()),
        mark_all_(mark_all) {}

  // Clearing the flags is what hides the previous street: its floats may still lie in the block,
  // but no row counts as written until the new street writes it.
  void Restart(int range_size) {
    contents_.Reshape(range_size);
    written_.assign(written_.size(), false);
  }

  // A wrong length is refused before anything changes. Several nodes may map to one row, and then
  // the last write stays. The flags are packed bits, so two threads may not write to the same
  // object, even to different rows.
  void Write(int node, std::span<const float> values) {
    Preconditions::Equal(values.size(), contents_.Size(), "content.Length");
    const int row = layout_->RowOf[node];
    std::ranges::copy(values, contents_.Row(row));
    written_[row] = true;
  }

  std::optional<std::span<const float>> Find(int node) const {
    const int row = layout_->RowOf[node];
    if (written_[row]) return contents_[row];
    // The view is cut to the current range size, so a reader gets as many NaNs as a written row
    // has values.
    if (mark_all_) return std::span(kUnknownRow).first(contents_.Size());
    return std::nullopt;
  }

 private:
  const Layout* layout_;
  ContentSet contents_;
  std::vector<bool> written_;
  bool mark_all_;
};

struct CfrBackup::Entry {
  Pair<Rows> Counterfactuals;
  std::unique_ptr<Pair<Rows>> Cumulatives;  ///< Not an optional, whose traits would need `Rows` to be made empty.
};

CfrBackup::CfrBackup(std::shared_ptr<const CfrStatic> cfr_static)
    : static_(std::move(cfr_static)),
      cumulative_layouts_(MakePair([this](Owner owner) { return LayOutByRangeNode(static_->Tree(), owner); })),
      counterfactual_layout_(LayOutByNode(static_->Tree())),
      entries_(static_->Streets().Streets().size()) {}

CfrBackup::Layout CfrBackup::LayOutByNode(const StructureTree& tree) {
  Layout layout;
  // A row is the count of earlier nodes in the same phase: nodes on flop, flop, turn, flop get
  // rows 0, 1, 0, 2. `RowOf` is read by node index, so the nodes must come in index order.
  for (const StructureNode& node : tree.Nodes()) layout.RowOf.push_back(layout.RowCounts[node.Meta.Phase]++);
  return layout;
}

CfrBackup::Layout CfrBackup::LayOutByRangeNode(const StructureTree& tree, Owner owner) {
  Layout layout;
  PhaseContainer<std::map<int, int>> rows;
  for (const StructureNode& node : tree.Nodes()) {
    int& count = layout.RowCounts[node.Meta.Phase];
    const int range_node = tree.RangeTries()[owner].NodeFor(node.Index)->Index;
    // `try_emplace` adds the range node with the next free row, or finds the row it already has.
    // Range nodes 5, 5, 8, 5 within one phase give rows 0, 0, 1, 0 and a count of 2.
    const auto [row, is_new] = rows[node.Meta.Phase].try_emplace(range_node, count);
    if (is_new) ++count;
    layout.RowOf.push_back(row->second);
  }
  return layout;
}

std::shared_ptr<CfrBackup::Entry> CfrBackup::CreateEntry(Phase phase, Pair<int> range_sizes, Options options) const {
  const auto rows = [&](const Layout& layout, Owner owner) {
    return Rows(layout, phase, range_sizes[owner], options.MarkAll);
  };
  Entry entry{MakePair([&](Owner owner) { return rows(counterfactual_layout_, owner); })};
  if (options.WithCumulatives) {
    entry.Cumulatives =
        std::make_unique<Pair<Rows>>(MakePair([&](Owner owner) { return rows(cumulative_layouts_[owner], owner); }));
  }
  return std::make_shared<Entry>(std::move(entry));
}

void CfrBackup::Preallocate(Options options) {
  for (const Phase phase : {Phase::Flop, Phase::Turn}) {
    for (const Street* street : static_->Streets().StreetsOf(phase)) {
      const Pair<int> range_sizes = MakePair([&](Owner owner) { return street->RangeSize(owner); });
      entries_[street->Index] = CreateEntry(phase, range_sizes, options);
    }
  }
}

// Clearing removes all other streets, preallocated ones too. The phase's entry survives in
// `selectable_`, sized for the largest range, so a later street reuses it, and spans found for the
// earlier street no longer hold its values.
void CfrBackup::Select(const Street& street) {
  Clear();
  const Phase phase = street.Phase();
  std::shared_ptr<Entry>& entry = selectable_[phase];
  if (!entry) {
    const Pair<int> range_sizes = MakePair([&](Owner owner) { return static_->Streets().MaxRangeSize(phase, owner); });
    // The default options include cumulative rows, which the loop below dereferences without a
    // test.
    entry = CreateEntry(phase, range_sizes, {});
  }
  for (const Owner owner : kOwners) {
    entry->Counterfactuals[owner].Restart(street.RangeSize(owner));
    (*entry->Cumulatives)[owner].Restart(street.RangeSize(owner));
  }
  entries_[street.Index] = entry;
}

void CfrBackup::Clear() { std::ranges::fill(entries_, nullptr); }

void CfrBackup::WriteCumulative(const Street& street, int node, Owner owner, std::span<const float> values) {
  Entry* entry = entries_[street.Index].get();
  if (entry && entry->Cumulatives) (*entry->Cumulatives)[owner].Write(node, values);
}

void CfrBackup::WriteCounterfactual(const Street& street, int node, Owner owner, std::span<const float> values) {
  if (Entry* entry = entries_[street.Index].get()) entry->Counterfactuals[owner].Write(node, values);
}

std::optional<std::span<const float>> CfrBackup::FindCumulative(const Street& street, int node, Owner owner) const {
  const Entry* entry = entries_[street.Index].get();
  return entry && entry->Cumulatives ? (*entry->Cumulatives)[owner].Find(node) : std::nullopt;
}

std::optional<std::span<const float>> CfrBackup::FindCounterfactual(const Street& street, int node, Owner owner) const {
  const Entry* entry = entries_[street.Index].get();
  return entry ? entry->Counterfactuals[owner].Find(node) : std::nullopt;
}

std::optional<Cumulative> CfrBackup::GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const {
  const Street* street = static_->Streets().Find(runouts, node.Phase);
  const auto row = street ? FindCumulative(*street, node.Index, owner) : std::nullopt;
  return row ? std::optional(Cumulative(*row)) : std::nullopt;
}

std::optional<Counterfactual> CfrBackup::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                           Runouts runouts) const {
  const Street* street = static_->Streets().Find(runouts, node.Phase);
  const auto row = street ? FindCounterfactual(*street, node.Index, owner) : std::nullopt;
  return row ? std::optional(Counterfactual(*row)) : std::nullopt;
}

std::vector<CfrBackup::NodeValues> CfrBackup::GetCounterfactuals(const Street& street) const {
  const StructureTree& tree = static_->Tree();
  std::vector<NodeValues> rows;
  for (const Owner owner : kOwners) {
    for (const int node : tree.NodesOf(street.Phase())) {
      // In a backup with `MarkAll`, nodes that were never written are listed too, with rows of
      // NaN.
      const auto row = FindCounterfactual(street, node, owner);
      if (row) rows.push_back({&tree[node].Meta, owner, street.Runouts, *row});
    }
  }
  return rows;
}

std::string CfrBackup::ToString() const {
  // Both numbers count a street once per player, so three streets with room give 6.
  size_t counterfactuals = 0, cumulatives = 0;
  for (const std::shared_ptr<Entry>& entry : entries_) {
    if (entry) counterfactuals += kOwners.size();
    if (entry && entry->Cumulatives) cumulatives += kOwners.size();
  }
  return ToStringHelper("CfrBackup")
      .AddNamed("CounterfactualEntries", counterfactuals)
      .AddNamed("CumulativeEntries", cumulatives)
      .ToString();
}

}  // namespace quandrel
