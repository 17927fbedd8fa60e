#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "static/street/runouts_locator.h"
#include "static/street/street_meta_lite.h"

namespace quandrel {

class SolverWork;

/// The runout classes of a work, and the pocket lists of any of its boards on demand. It is cheap to keep: a board's
/// lists are shared for as long as somebody holds them, and no longer. Any thread may use it.
class StreetLocatorLite {
 public:
  explicit StreetLocatorLite(std::shared_ptr<const SolverWork> work);

  const std::shared_ptr<const SolverWork>& Work() const { return work_; }
  const quandrel::RunoutsLocator& RunoutsLocator() const { return runouts_locator_; }

  /// Null when a card of the runout lies on the flop.
  std::shared_ptr<const StreetMetaLite> GetMetaLite(Runouts runouts) const;

 private:
  std::shared_ptr<const SolverWork> work_;
  quandrel::RunoutsLocator runouts_locator_;
  mutable std::mutex mutex_;
  mutable std::map<CardsSet, std::weak_ptr<const StreetMetaLite>> meta_lites_;
};

}  // namespace quandrel
