#include "engine/history/history_publisher.h"

#include <algorithm>
#include <vector>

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

void HistoryPublisher::PublishAndWait(const std::shared_ptr<const HistoryDescriptor>& entry,
                                      const std::stop_token& stop) {
  Publish(entry);
  std::unique_lock lock(mutex_);
  sent_.wait(lock, stop, [&] { return sending_ != entry && std::ranges::find(waiting_, entry) == waiting_.end(); });
}

void HistoryPublisher::RetryDue() {
  std::vector<std::shared_ptr<const HistoryDescriptor>> due;
  {
    const std::lock_guard lock(mutex_);
    const Duration now = clock_->Read();
    for (const auto& [id, unkept] : unkept_) {
      if (unkept.Due <= now) due.push_back(unkept.Entry);
    }
  }
  for (const auto& entry : due) Publish(entry);
}

std::exception_ptr HistoryPublisher::Failure(const Guid& entry) const {
  const std::lock_guard lock(mutex_);
  const auto place = unkept_.find(entry);
  return place == unkept_.end() ? nullptr : place->second.Failure;
}

std::shared_ptr<const HistoryDescriptor> HistoryPublisher::TakeNext() {
  const std::lock_guard lock(mutex_);
  sending_ = nullptr;
  sent_.notify_all();
  is_sending_ = !waiting_.empty();
  if (!is_sending_) return nullptr;
  sending_ = std::move(waiting_.front());
  waiting_.pop_front();
  return sending_;
}

void HistoryPublisher::SendAll() {
  while (const std::shared_ptr<const HistoryDescriptor> entry = TakeNext()) {
    try {
      send_(entry->Record()->ToHistoryItem());
      Note(entry, nullptr);
    } catch (...) {
      Note(entry, std::current_exception());
    }
  }
}

void HistoryPublisher::Note(const std::shared_ptr<const HistoryDescriptor>& entry, std::exception_ptr failure) {
  const std::lock_guard lock(mutex_);
  if (!failure) {
    unkept_.erase(entry->Id());
    return;
  }
  Unkept& unkept = unkept_[entry->Id()];
  unkept.Entry = entry;
  unkept.Failure = std::move(failure);
  unkept.Due = clock_->Read() + unkept.Wait;
  unkept.Wait = std::min(unkept.Wait * 2, kLongestWait);
}

}  // namespace quandrel
