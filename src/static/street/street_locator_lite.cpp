#include "static/street/street_locator_lite.h"

#include "static/work/solver_work.h"

namespace quandrel {

StreetLocatorLite::StreetLocatorLite(std::shared_ptr<const SolverWork> work)
    : work_(std::move(work)), runouts_locator_(work_->Flop(), work_->Runouts(), work_->SuitSymmetry()) {}

std::shared_ptr<const StreetMetaLite> StreetLocatorLite::GetMetaLite(Runouts runouts) const {
  const CardsSet cards = runouts.ToCardsSet();
  if (!work_->Flop().Compatible(cards)) return nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (auto known = meta_lites_[cards].lock()) return known;
  }
  // Two threads may make the same lists at once; either serves.
  auto lite = std::make_shared<const StreetMetaLite>(
      StreetMetaLite::Create(work_->Flop(), cards, work_->Range(), work_->SuitSymmetry()));
  const std::lock_guard lock(mutex_);
  meta_lites_[cards] = lite;
  return lite;
}

}  // namespace quandrel
