#pragma once

#include <memory>
#include <optional>

#include "cards/runouts.h"
#include "domain/errors/error_report.h"
#include "static/cfr_static.h"
#include "static/content/pocket_values.h"

namespace quandrel {

/// The one way to read a solution from outside the solver.
///
/// `node` is of the tree of `Static()`. `runouts` is the representative of its class, and may hold cards beyond the
/// node's street. An answer owns its values, one for each of the player's pockets on that street. Missing data is no
/// failure: the answer is none.
class ISolverAccessor {
 public:
  virtual ~ISolverAccessor() = default;

  virtual const std::shared_ptr<const CfrStatic>& Static() const = 0;

  virtual std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const = 0;
  virtual std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                          Runouts runouts) const = 0;

  /// The probabilities of the player who acts at the node.
  virtual std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const = 0;

  /// The report that forbids reading this node, if there is one.
  virtual std::optional<ErrorReportDto> GetError(const StructureMeta& /*node*/, Runouts /*runouts*/) const {
    return std::nullopt;
  }

  /// Raises that report as an `HttpResponseException`.
  void ThrowIfError(const StructureMeta& node, Runouts runouts) const;
};

}  // namespace quandrel
