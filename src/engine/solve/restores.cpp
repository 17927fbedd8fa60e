/*
 * Keeps a locked list in which each mark adds its key and later takes out one equal key.
 */
#include "engine/solve/restores.h"

#include <algorithm>

namespace quandrel {

Restores::Mark::Mark(Restores& restores, CompoundTaskKey key) : restores_(restores), key_(std::move(key)) {
  const std::lock_guard lock(restores_.mutex_);
  restores_.keys_.push_back(key_);
}

Restores::Mark::~Mark() {
  const std::lock_guard lock(restores_.mutex_);
  // Of two equal keys one stays, so `Contains` holds until the last mark ends.
  restores_.keys_.erase(std::ranges::find(restores_.keys_, key_));
}

bool Restores::Contains(const std::optional<CompoundTaskKey>& key) const {
  if (!key) return false;
  const std::lock_guard lock(mutex_);
  return std::ranges::find(keys_, *key) != keys_.end();
}

}  // namespace quandrel
