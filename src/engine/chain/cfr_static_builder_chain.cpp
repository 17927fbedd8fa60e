/*
 * Assembles the builders of a line from two sources: the run of ready ones at its end, and one
 * backend request for the rest. Create finds the boundary and joins both parts in the line's
 * order, while Fetch checks the keys before it turns them into works. The printing methods read
 * the finished list.
 */
#include "engine/chain/cfr_static_builder_chain.h"

#include "remote/backend_api_client.h"

namespace quandrel {
namespace {

using Link = CfrStaticBuilderChain::Link;

std::vector<std::shared_ptr<const CfrStaticBuilder>> Fetch(std::span<const Link> links, const SolveContext& context,
                                                           const std::stop_token& stop) {
  if (links.empty()) return {};
  std::vector<std::optional<CompoundTaskKey>> keys;
  for (const Link& link : links) keys.push_back(link.NormalizedKey);
  // Every key must be present and have a task, since the loop below dereferences both.
  Preconditions::AllMatch(
      keys, [](const auto& key, int) { return key && key->Task; }, "compoundTaskKeys");

  std::vector<std::shared_ptr<const SolverWork>> works;
  for (const auto& key : keys) works.push_back(context.GetWork(*key->Task));
  return context.Backend->GetStaticBuilders(works, stop);
}

}  // namespace

std::shared_ptr<const CfrStaticBuilderChain> CfrStaticBuilderChain::Create(std::span<const Link> line,
                                                                           const SolveContext& context,
                                                                           const std::stop_token& stop) {
  if (line.empty()) return nullptr;
  // Counts back from the end, so a gap sends everything before it to the request: of A, none, C,
  // D, the first two are fetched, A too, and C and D are kept.
  size_t missing = line.size();
  while (missing > 0 && line[missing - 1].Builder) --missing;

  const auto chain = std::make_shared<CfrStaticBuilderChain>();
  chain->Builders = Fetch(line.first(missing), context, stop);
  for (const Link& link : line.subspan(missing)) chain->Builders.push_back(link.Builder);
  return chain;
}

std::string CfrStaticBuilderChain::ToString() const {
  return ToStringHelper("CfrStaticBuilderChain").Add(Builders).ToString();
}

std::string CfrStaticBuilderChain::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("CfrStaticBuilderChain", indent).Append(Builders, "Builders").ToString();
}

}  // namespace quandrel
