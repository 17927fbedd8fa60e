/*
 * Answers queries about the top-level game by routing each node to one solution of the line. The
 * constructor stacks the entries newest first, each with an accessor that opens lazily, and
 * Forward reads from the first that holds the node. The public methods differ only in what they
 * read, so figures and errors rest on the same choice.
 */
#include "engine/chain/chain_accessor.h"

namespace quandrel {

// The completion and `open` are captured by copy, because they are used at the first question,
// when the caller's entry may be gone.
ChainAccessor::Source::Source(const ChainEntry& entry, const Open& open)
    : Entry(entry), Accessor([opened = entry.Opened, open] {
        const ChainEntry::Provider& provider = opened.Get();
        return provider ? open(*provider) : nullptr;
      }) {}

ChainAccessor::ChainAccessor(std::shared_ptr<const CfrStatic> top_static, std::span<const ChainEntry> entries,
                             const Open& open)
    : static_(std::move(top_static)) {
  for (const ChainEntry& entry : entries) sources_.emplace_front(entry, open);
}

template <class Answer, class Read>
std::optional<Answer> ChainAccessor::Forward(const StructureMeta& node, Runouts runouts, Read read) const {
  const auto ask = [&](const Source& source) -> std::optional<Answer> {
    const std::shared_ptr<const ISolverAccessor>& accessor = source.Accessor.Value();
    // The node may come from another solution's tree, so its counterpart in this one is found by
    // code.
    const StructureMeta* own_node = accessor ? accessor->Static()->Tree().MetaByKey(node.Code) : nullptr;
    if (!own_node) return std::nullopt;
    return read(*accessor, *own_node);
  };
  for (const Source& source : sources_) {
    // The first holder decides even when it has no answer; going on would let an older solution
    // speak for a subtree that was solved again.
    if (source.Entry.Holds(node, runouts)) return ask(source);
  }
  return std::nullopt;
}

std::optional<Cumulative> ChainAccessor::GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const {
  return Forward<Cumulative>(node, runouts, [&](const ISolverAccessor& accessor, const StructureMeta& own_node) {
    return accessor.GetCumulative(own_node, owner, runouts);
  });
}

std::optional<Counterfactual> ChainAccessor::GetCounterfactual(const StructureMeta& node, Owner owner,
                                                               Runouts runouts) const {
  return Forward<Counterfactual>(node, runouts, [&](const ISolverAccessor& accessor, const StructureMeta& own_node) {
    return accessor.GetCounterfactual(own_node, owner, runouts);
  });
}

std::optional<LocalRanges> ChainAccessor::GetStrategy(const StructureMeta& node, Runouts runouts) const {
  return Forward<LocalRanges>(node, runouts, [&](const ISolverAccessor& accessor, const StructureMeta& own_node) {
    return accessor.GetStrategy(own_node, runouts);
  });
}

std::optional<ErrorReportDto> ChainAccessor::GetError(const StructureMeta& node, Runouts runouts) const {
  // The read gives true for whatever it reaches, so an empty result means that no solution holds
  // the node or that its holder cannot be read.
  if (Forward<bool>(node, runouts, [](const auto&...) { return true; }).has_value()) return std::nullopt;
  return errors::kOutsideOfSubtree;
}

}  // namespace quandrel
