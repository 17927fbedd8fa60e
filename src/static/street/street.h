#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cards/runouts.h"
#include "static/content/pocket_values.h"
#include "static/showdown/static_data.h"
#include "static/street/street_mapper.h"
#include "static/street/street_meta_lite.h"

namespace quandrel {

/// All that a solve knows of one board apart from the betting. The two orders of a turn and a river share it.
struct StreetMeta {
  std::shared_ptr<const StreetMetaLite> Lite;
  std::unique_ptr<const IStaticData> StaticData;  ///< Null above the street on which a solve with fixed cards starts.
  Pair<Cumulative> Weights;                       ///< The weights of the listed pockets in their ranges.

  std::string ToString() const;
};

/// One class of runouts in the tree of streets that a pass walks. A `StreetLocator` owns it.
struct Street {
  int Index = 0;              ///< Its place in `StreetLocator::Streets()`.
  quandrel::Runouts Runouts;  ///< The representative of the class.
  std::shared_ptr<const StreetMeta> Meta;
  Pair<StreetMapper> Mappers;  ///< Between the parent street and this one.
  std::vector<const Street*> Children;

  quandrel::Phase Phase() const { return Runouts.Phase(); }
  CardsSet CommunityCards() const { return Meta->Lite->CommunityCards; }
  const StreetPockets& Pockets(Owner owner) const { return Meta->Lite->Pockets[owner]; }
  int RangeSize(Owner owner) const { return Pockets(owner).Count(); }

  /// Null on a street that a solve only passes through.
  const IStaticData* StaticData() const { return Meta->StaticData.get(); }

  /// The first child that agrees with `runouts` wherever both have a card, or null.
  const Street* FindChild(quandrel::Runouts runouts) const;

  std::string ToString() const { return Runouts.ToText(); }
  bool operator==(const Street& other) const { return Runouts == other.Runouts; }
};

}  // namespace quandrel
