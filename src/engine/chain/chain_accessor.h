#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <span>

#include "engine/chain/chain_entry.h"
#include "solver/accessor/solver_accessor.h"
#include "utilities/lazy.h"

namespace quandrel {

/// Passes each request to the newest solution of a line whose subtree holds the node. No other answers for it: above
/// its subtree a solution has only the figures of its own pass, which nobody played, so a node that no solution of the
/// line holds, or whose solution is lost, has the error of a node outside the subtree. It waits for a solution that is
/// being restored, and raises the failure of that.
class ChainAccessor final : public ISolverAccessor {
 public:
  using Open = std::function<std::shared_ptr<const ISolverAccessor>(const ISolverAccessorProvider&)>;

  /// `open` is called at most once for each entry, when it is first asked.
  ChainAccessor(std::shared_ptr<const CfrStatic> top_static, std::span<const ChainEntry> entries, const Open& open);

  const std::shared_ptr<const CfrStatic>& Static() const override { return static_; }
  std::optional<Cumulative> GetCumulative(const StructureMeta& node, Owner owner, Runouts runouts) const override;
  std::optional<Counterfactual> GetCounterfactual(const StructureMeta& node, Owner owner,
                                                  Runouts runouts) const override;
  std::optional<LocalRanges> GetStrategy(const StructureMeta& node, Runouts runouts) const override;
  std::optional<ErrorReportDto> GetError(const StructureMeta& node, Runouts runouts) const override;

 private:
  struct Source {
    Source(const ChainEntry& entry, const Open& open);

    ChainEntry Entry;
    Lazy<std::shared_ptr<const ISolverAccessor>> Accessor;
  };

  template <class Answer, class Read>
  std::optional<Answer> Forward(const StructureMeta& node, Runouts runouts, Read read) const;

  std::shared_ptr<const CfrStatic> static_;
  std::deque<Source> sources_;  ///< The newest first.
};

}  // namespace quandrel
