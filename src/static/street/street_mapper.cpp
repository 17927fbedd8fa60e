#include "static/street/street_mapper.h"

#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

// Only the parent's listed pockets have values, and each of them turns up in exactly one of the child's groups.
std::vector<int16_t> MapUp(const StreetPockets& parent, const StreetPockets& child, SuitMapper suit_mapper) {
  std::vector<int16_t> mapping(child.Count(), -1);
  for (const Pocket pocket : child.Members()) {
    const int position = parent.GetStrict(suit_mapper.Map(pocket));
    if (position >= 0) mapping[child.IndexOf(pocket)] = static_cast<int16_t>(position);
  }
  return mapping;
}

}  // namespace

StreetMapper::StreetMapper(const StreetPockets& parent, const StreetPockets& child,
                           std::span<const SuitMapper> suit_mappers) {
  mapping_.reserve(child.Count());
  for (const Pocket pocket : child) {
    mapping_.push_back(
        static_cast<uint16_t>(Preconditions::NonNegative(parent.IndexOf(pocket), "fromPockets.GetStrict(pocket)")));
  }
  if (!parent.IsConvolved() && suit_mappers.size() == 1) return;
  for (const SuitMapper suit_mapper : suit_mappers) mappers_up_.push_back(MapUp(parent, child, suit_mapper));
}

void StreetMapper::Map(Content child, std::span<const float> parent) const {
  for (size_t i = 0; i < mapping_.size(); ++i) child[i] = parent[mapping_[i]];
}

void StreetMapper::AddUp(Content parent, std::span<const float> child) const {
  if (mappers_up_.empty()) {
    for (size_t i = 0; i < mapping_.size(); ++i) parent[mapping_[i]] += child[i];
  }
  for (const std::vector<int16_t>& mapping : mappers_up_) {
    for (size_t i = 0; i < mapping.size(); ++i) {
      if (mapping[i] >= 0) parent[mapping[i]] += child[i];
    }
  }
}

std::string StreetMapper::ToString() const {
  return ToStringHelper("StreetMapper").AddNamed("Length", mapping_.size()).ToString();
}

std::string StreetMapper::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("StreetMapper", indent)
      .AppendValue(mapping_, "Mapping")
      .AppendValue(mappers_up_, "MappersUp")
      .ToString();
}

}  // namespace quandrel
