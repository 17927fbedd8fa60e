#pragma once

#include <memory>

#include "utilities/concurrency/control_token.h"

namespace quandrel {

class CfrStatic;
class CfrViewer;
class SolverWork;
struct CompoundTaskKey;

/// Where activities keep finished solutions and look for them. Both calls block, on any thread.
class ISolutionStore {
 public:
  virtual ~ISolutionStore() = default;

  /// Saves the solution for the user of its work's session, unless keys of this kind are not kept. It cannot be
  /// cancelled: the host already counts on a solution that is being saved.
  virtual void Store(const CompoundTaskKey& key, const CfrViewer& solution) = 0;

  /// The key's solution for the user of `work`'s session, under `work`'s runner. Null when none is usable; only a
  /// cancellation is raised. `cfr_static` may be null; else it saves building the static data again.
  virtual std::shared_ptr<const CfrViewer> TryRestore(const CompoundTaskKey& key, const SolverWork& work,
                                                      std::shared_ptr<const CfrStatic> cfr_static,
                                                      const ControlToken& control) = 0;
};

}  // namespace quandrel
