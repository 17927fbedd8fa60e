#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "static/street/runouts_locator.h"
#include "static/street/street_meta_lite.h"

namespace quandrel {

class SolverWork;

/// The runout classes of a work, and the pocket lists of any of its boards on demand. It is cheap to keep: a board's
/// lists are shared for as long as somebody holds them, and no longer, and then nothing of them stays behind. Any
/// thread may use it.
class StreetLocatorLite {
 public:
  explicit StreetLocatorLite(std::shared_ptr<const SolverWork> work);

  const std::shared_ptr<const SolverWork>& Work() const { return work_; }
  std::shared_ptr<const quandrel::RunoutsLocator> RunoutsLocator() const;

  /// Null when a card of the runout lies on the flop.
  std::shared_ptr<const StreetMetaLite> GetMetaLite(Runouts runouts) const;

  /// The boards that it knows lists of, which are those whose lists are held now.
  size_t HeldBoards() const;

 private:
  /// A board's lists leave it with their last holder, which may outlive the locator.
  struct Shared {
    std::mutex Mutex;
    std::map<CardsSet, std::weak_ptr<const StreetMetaLite>> ByBoard;
  };

  std::shared_ptr<const SolverWork> work_;
  mutable std::mutex runouts_mutex_;  ///< Held while the classes are made: the others would only repeat that work.
  mutable std::weak_ptr<const quandrel::RunoutsLocator> runouts_locator_;
  std::shared_ptr<Shared> meta_lites_ = std::make_shared<Shared>();
};

}  // namespace quandrel
