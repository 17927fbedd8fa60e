#include "engine/history/history_publisher.h"

#include <algorithm>

#include "domain/user/history_item.h"
#include "engine/history/history_descriptor.h"
#include "utilities/concurrency/flow.h"

namespace quandrel {

void HistoryPublisher::Publish(const std::shared_ptr<const HistoryDescriptor>& entry) {
  if (!entry->Record()->HasTargetExploitability()) return;
  const std::lock_guard lock(mutex_);
  if (std::ranges::find(waiting_, entry) == waiting_.end()) waiting_.push_back(entry);
  if (is_sending_) return;
  StartFlow([self = shared_from_this()] { self->SendAll(); });
  is_sending_ = true;
}

std::shared_ptr<const HistoryDescriptor> HistoryPublisher::TakeNext() {
  const std::lock_guard lock(mutex_);
  is_sending_ = !waiting_.empty();
  if (!is_sending_) return nullptr;
  std::shared_ptr<const HistoryDescriptor> entry = std::move(waiting_.front());
  waiting_.pop_front();
  return entry;
}

void HistoryPublisher::SendAll() {
  while (const std::shared_ptr<const HistoryDescriptor> entry = TakeNext()) {
    try {
      send_(entry->Record()->ToHistoryItem());
    } catch (...) {
      // Nobody waits for the outcome, and the entry's next change sends all of it again.
    }
  }
}

}  // namespace quandrel
