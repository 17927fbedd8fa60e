#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/runouts.h"
#include "cards/suit_isomorphism.h"
#include "cards/suit_mapper.h"

namespace quandrel {

/// A class of runouts that a suit symmetry turns into each other. Its first member is solved for them all.
struct RunoutsNodeConvolution {
  std::vector<Runouts> Members;
  std::vector<int> Children;  ///< The classes of the next card, in dealing order.

  Runouts Representative() const { return Members.front(); }

  /// One swap for each member that follows the representative of the parent class: it turns the last card of this
  /// class's representative into that member's. The identity comes first.
  std::vector<SuitMapper> GetSuitMappers() const;

  std::string ToString() const;
};

/// The runouts that a solve can reach from its flop, in classes.
class RunoutsLocator {
 public:
  struct Location {
    quandrel::Runouts Runouts;
    SuitMapper Mapper;  ///< From the suits that were asked for to those of `Runouts`. It keeps the flop and the ranges.
  };

  /// Where `fixed` has a card, no other is dealt.
  RunoutsLocator(CardsSet flop, Runouts fixed, std::optional<SuitIsomorphism> symmetry);

  /// Each class before its children, so the first is that of the flop.
  std::span<const RunoutsNodeConvolution> Classes() const { return classes_; }

  /// The place in `Classes()`; -1 for a runout that cannot be reached.
  int ClassOf(Runouts runouts) const { return class_of_[hash_value(runouts)]; }

  /// The representative of the runout's class. A runout that cannot be reached stays as it is.
  Location Locate(Runouts runouts) const;

  /// Whether the mapper keeps the flop and the ranges. Without suit symmetry only the identity does.
  bool IsSymmetry(SuitMapper mapper) const;

  std::string ToString() const { return "RunoutsLocator{}"; }
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  int AddClass(std::vector<Runouts> members);
  std::vector<Runouts> Deal(Runouts runouts) const;
  std::vector<std::vector<Runouts>> GroupChildren(std::span<const Runouts> members) const;

  CardsSet flop_;
  Runouts fixed_;
  SuitIsomorphism symmetry_;
  std::vector<RunoutsNodeConvolution> classes_;
  std::vector<int> class_of_;  ///< By the hash of the runouts, which is small and never shared.
};

}  // namespace quandrel
