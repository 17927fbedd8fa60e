/*
 * Works out once, for one player, which positions of a child street's list belong to which of the
 * parent's, and then moves vectors both ways. Downward, one parent index for each child position
 * is enough. Upward, suit symmetry needs explicit links, because a child can stand for several
 * dealt cards.
 */
#include "static/street/street_mapper.h"

#include "utilities/preconditions.h"
#include "utilities/prefetch.h"
#include "utilities/text/multiline.h"

namespace quandrel {

StreetMapper::StreetMapper(const StreetPockets& parent, const StreetPockets& child,
                           std::span<const SuitMapper> suit_mappers) {
  mapping_.reserve(child.Count());
  for (const Pocket pocket : child) {
    mapping_.push_back(
        static_cast<uint16_t>(Preconditions::NonNegative(parent.IndexOf(pocket), "fromPockets.GetStrict(pocket)")));
  }
  // Without groups or merged cards `AddUp` can use `mapping_` in reverse. If the parent lists a
  // for the group {a, b} and the child lists both, `mapping_` takes both to a's position, and
  // adding both would count too much; the links take only a's value.
  if (!parent.IsConvolved() && suit_mappers.size() == 1) return;

  // Only the parent's listed pockets have values, and each dealt card takes each of them to one position of the child.
  for (const SuitMapper swap : suit_mappers) {
    for (uint16_t position = 0; const Pocket pocket : parent) {
      const int source = child.IndexOf(swap.Map(pocket));
      // A negative source means that the player cannot hold the pocket after this dealt card, so
      // it adds nothing.
      if (source >= 0) links_.push_back({static_cast<uint16_t>(source), position});
      ++position;
    }
  }
  links_.shrink_to_fit();
}

void StreetMapper::Map(Content child, std::span<const float> parent) const {
#pragma GCC unroll 8
  for (size_t i = 0; i < mapping_.size(); ++i) child[i] = parent[mapping_[i]];
}

void StreetMapper::AddUp(Content parent, std::span<const float> child) const {
  if (links_.empty()) {
#pragma GCC unroll 8
    for (size_t i = 0; i < mapping_.size(); ++i) parent[mapping_[i]] += child[i];
  }
#pragma GCC unroll 8
  for (const Link link : links_) parent[link.Parent] += child[link.Child];
}

void StreetMapper::PrefetchAddUp() const { links_.empty() ? Prefetch(mapping_) : Prefetch(links_); }

std::string StreetMapper::ToString() const {
  return ToStringHelper("StreetMapper").AddNamed("Length", mapping_.size()).ToString();
}

std::string StreetMapper::ToStringMultilined(std::string_view indent) const {
  std::vector<std::string> links;
  for (const Link link : links_) links.push_back(std::to_string(link.Child) + "->" + std::to_string(link.Parent));
  return MultilineHelper("StreetMapper", indent)
      .AppendValue(mapping_, "Mapping")
      .AppendValue(links, "MappersUp")
      .ToString();
}

}  // namespace quandrel
