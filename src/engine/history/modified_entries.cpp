#include "engine/history/modified_entries.h"

#include <utility>

namespace quandrel {

void ModifiedEntries::Add(size_t place, std::shared_ptr<HistoryDescriptor> entry) {
  const std::lock_guard lock(mutex_);
  entries_.try_emplace(place, std::move(entry));
}

std::vector<std::shared_ptr<HistoryDescriptor>> ModifiedEntries::All() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<HistoryDescriptor>> entries;
  entries.reserve(entries_.size());
  for (const auto& [place, entry] : entries_) entries.push_back(entry);
  return entries;
}

void ModifiedEntries::Clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace quandrel
