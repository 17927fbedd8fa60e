#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/activity/accessor_provider.h"
#include "utilities/concurrency/completion.h"

namespace quandrel {

/// One solution of a line, and the part of the top-level game that it covers. Copies share the solution.
struct ChainEntry {
  using Provider = std::shared_ptr<ISolverAccessorProvider>;

  /// The subtree is that of the builder's work.
  ChainEntry(std::shared_ptr<const CfrStaticBuilder> builder, bool allow_data, Completion<Provider> opened);

  /// Null while it is being restored, and if that failed or found nothing.
  Provider GetIfOpen() const { return Opened.IsCompleted() && !Opened.Exception() ? Opened.Get() : nullptr; }

  /// Whether it may answer for these runouts at all, and whether the node then lies in its subtree.
  bool Serves(quandrel::Runouts runouts) const { return AllowData && Runouts.Matches(runouts); }
  bool Holds(const StructureMeta& node, quandrel::Runouts runouts) const {
    return Serves(runouts) && node.Code.starts_with(Root);
  }

  /// Whether all of the other's subtree lies in its own.
  bool Contains(const ChainEntry& other) const { return Serves(other.Runouts) && other.Root.starts_with(Root); }

  std::shared_ptr<const CfrStaticBuilder> Builder;
  bool AllowData;
  Completion<Provider> Opened;
  std::string Root;  ///< What the codes of all its nodes start with.
  quandrel::Runouts Runouts;
};

}  // namespace quandrel
