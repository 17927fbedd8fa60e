#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/suit_mapper.h"
#include "static/content/content_set.h"
#include "static/street/street_pockets.h"

namespace quandrel {

/// Carries one player's vectors between the pocket orders of a street and of one child street.
class StreetMapper {
 public:
  StreetMapper() = default;

  /// The child stands for one dealt card for each of `suit_mappers`, of which the first is the identity.
  StreetMapper(const StreetPockets& parent, const StreetPockets& child, std::span<const SuitMapper> suit_mappers);

  /// Gives each pocket of the child its value on the parent street.
  void Map(Content child, std::span<const float> parent) const;

  /// Adds the child's values into the parent's, once for each dealt card that the child stands for.
  void AddUp(Content parent, std::span<const float> child) const;

  /// Starts to fetch what `AddUp` will read.
  void PrefetchAddUp() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  /// A value of the child that is added to one of the parent.
  struct Link {
    uint16_t Child;
    uint16_t Parent;
  };

  std::vector<uint16_t> mapping_;  ///< For each position of the child, that of the parent.

  std::vector<Link> links_;  ///< Under suit symmetry, dealt card by dealt card.
};

}  // namespace quandrel
