#include "engine/history/modified_entries.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quandrel {

void ModifiedEntries::Add(size_t place, std::shared_ptr<HistoryDescriptor> entry) {
  const std::lock_guard lock(mutex_);
  // Nearly always at the end: an entry is most often modified as it is listed.
  const auto after = std::ranges::upper_bound(entries_, place, {}, &decltype(entries_)::value_type::first);
  if (after != entries_.begin() && std::prev(after)->first == place) return;
  entries_.emplace(after, place, std::move(entry));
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
