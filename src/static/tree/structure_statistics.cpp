/*
 * Turns a betting tree into vector counts for each street, and those counts into byte estimates.
 * `GetStatistics` counts leaves and actions and sets them beside the vector sizes for the work's
 * flop and ranges; the estimates multiply the two and then apply their factors in single
 * precision.
 */
#include "static/tree/structure_statistics.h"

#include "static/tree/structure_tree.h"
#include "static/work/solver_work.h"
#include "utilities/text/multiline.h"

// The estimates are stored with solutions, so their single-precision steps must stay as they are.
namespace quandrel {
namespace {

// Comes to 314572800, which still fits the `int` in which the product is computed.
constexpr uint64_t kFixedBytes = 300 * 1024 * 1024;

float StrategyBytes(const StructureStatistics& statistics) {
  int64_t bytes = 0;
  for (const Phase phase : kPostflopPhases) {
    const Pair<int64_t>& vector = statistics.StreetStatistics.StreetCountStrategy[phase];
    bytes += statistics.Content[phase].IP * vector.IP + statistics.Content[phase].OOP * vector.OOP;
  }
  // The sum is exact in 64-bit integers and is rounded once, here. A float has 24 significant
  // bits, so 16777217 would become 16777216.
  return static_cast<float>(bytes);
}

/// Rivers take turns at a few working vectors, which are not counted.
float WorkBytes(const StructureStatistics& statistics) {
  int64_t bytes = 0;
  for (const Phase phase : {Phase::Flop, Phase::Turn}) {
    bytes += statistics.Content[phase].Leaf * statistics.StreetStatistics.StreetCountWork[phase];
  }
  return static_cast<float>(bytes) * 10;
}

// Each child of a decision is one action, so decisions with 2 and 3 children give 5.
int CountActions(const StructureTree& tree, Phase phase, Owner owner) {
  size_t actions = 0;
  for (const int index : tree.NodesOf(phase, owner)) actions += tree[index].Children.size();
  return static_cast<int>(actions);
}

StructureStatistics::Counters CountStreet(const StructureTree& tree, Phase phase) {
  // Draws count as leaves here too: a street of 10 nodes with 6 decisions has 4.
  return {.Leaf = static_cast<int>(tree.NodesOf(phase).size() - tree.NodesOf(phase, StructureType::Range).size()),
          .IP = CountActions(tree, phase, Owner::IP),
          .OOP = CountActions(tree, phase, Owner::OOP)};
}

}  // namespace

std::string StructureStatistics::Counters::ToString() const {
  return ToStringHelper("Counters").AddNamed("Leaf", Leaf).AddNamed("IP", IP).AddNamed("OOP", OOP).ToString();
}

uint64_t StructureStatistics::EstimateSize() const {
  return static_cast<uint64_t>(1.1F * StrategyBytes(*this) + WorkBytes(*this));
}

uint64_t StructureStatistics::EstimateMemoryRequired() const {
  // The fixed part is added after the conversion, in integers, so it isn't rounded with the rest.
  return static_cast<uint64_t>(1.25F * StrategyBytes(*this) + 1.2F * WorkBytes(*this)) + kFixedBytes;
}

std::string StructureStatistics::ToStringMultilined(std::string_view indent) const {
  MultilineHelper text("StructureStatistics", indent);
  for (const Phase phase : kPostflopPhases) text.Append(Content[phase], ToStringSafe(phase));
  return text.ToString();
}

StructureStatistics GetStatistics(const StructureTree& tree) {
  return {.Content = MakePhaseContainer([&](Phase phase) { return CountStreet(tree, phase); }),
          .TreeSize = tree.Count(),
          .StreetStatistics = StreetStatistics::Create(tree.Work()->Flop(), tree.Work()->Range())};
}

}  // namespace quandrel
