#include "static/street/street_locator_lite.h"

#include "static/work/solver_work.h"

namespace quandrel {

StreetLocatorLite::StreetLocatorLite(std::shared_ptr<const SolverWork> work) : work_(std::move(work)) {}

std::shared_ptr<const RunoutsLocator> StreetLocatorLite::RunoutsLocator() const {
  const std::lock_guard lock(runouts_mutex_);
  std::shared_ptr<const quandrel::RunoutsLocator> locator = runouts_locator_.lock();
  if (!locator) {
    // In a block of its own, which the weak link does not keep.
    locator.reset(new quandrel::RunoutsLocator(work_->Flop(), work_->Runouts(), work_->SuitSymmetry()));
    runouts_locator_ = locator;
  }
  return locator;
}

std::shared_ptr<const StreetMetaLite> StreetLocatorLite::GetMetaLite(Runouts runouts) const {
  const CardsSet cards = runouts.ToCardsSet();
  if (!work_->Flop().Compatible(cards)) return nullptr;
  {
    const std::lock_guard lock(meta_lites_->Mutex);
    const auto known = meta_lites_->ByBoard.find(cards);
    if (known != meta_lites_->ByBoard.end()) {
      if (auto lite = known->second.lock()) return lite;
    }
  }
  // Two threads may make the same lists at once; either serves. A weak link to lists made in one block with their
  // count would keep that block, so they have their own, and the last holder takes their entry along.
  const std::shared_ptr<const StreetMetaLite> lite(
      new StreetMetaLite(StreetMetaLite::Create(work_->Flop(), cards, work_->Range(), work_->SuitSymmetry())),
      [shared = std::weak_ptr(meta_lites_), cards](const StreetMetaLite* ended) {
        delete ended;
        const std::shared_ptr<Shared> lites = shared.lock();
        if (!lites) return;
        const std::lock_guard lock(lites->Mutex);
        const auto entry = lites->ByBoard.find(cards);
        if (entry != lites->ByBoard.end() && entry->second.expired()) lites->ByBoard.erase(entry);
      });
  const std::lock_guard lock(meta_lites_->Mutex);
  meta_lites_->ByBoard[cards] = lite;
  return lite;
}

size_t StreetLocatorLite::HeldBoards() const {
  const std::lock_guard lock(meta_lites_->Mutex);
  return meta_lites_->ByBoard.size();
}

}  // namespace quandrel
