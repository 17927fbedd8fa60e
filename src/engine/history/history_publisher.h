#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

#include "utilities/guid.h"
#include "utilities/time/clock.h"

namespace quandrel {

class HistoryDescriptor;
struct HistoryItemDto;

/// Sends records to the internal API in the background. They go one at a time, each as it is when its turn comes, so an
/// older state never overtakes a newer one. A record that was not kept is sent again by `RetryDue` until it is. For any
/// thread.
class HistoryPublisher : public std::enable_shared_from_this<HistoryPublisher> {
 public:
  using Send = std::function<void(const HistoryItemDto&)>;

  /// The wait before the first retry of a record, which doubles after each failure up to `kLongestWait`.
  static constexpr Duration kFirstWait = std::chrono::seconds(1);
  static constexpr Duration kLongestWait = std::chrono::minutes(1);

  /// `send` must co-own what it touches.
  HistoryPublisher(Send send, std::shared_ptr<const Clock> clock) : send_(std::move(send)), clock_(std::move(clock)) {}

  /// Never waits. A record whose key has no target is not sent.
  void Publish(const std::shared_ptr<const HistoryDescriptor>& entry);

  /// Publishes the record, and waits until its state of now has been sent, kept or not, or until `stop`.
  void PublishAndWait(const std::shared_ptr<const HistoryDescriptor>& entry, const std::stop_token& stop);

  /// Publishes again each record that was not kept and whose wait is over. Never waits.
  void RetryDue();

  /// Why the entry's record is not kept, while it is not; null once it is, and for a record that was never refused.
  std::exception_ptr Failure(const Guid& entry) const;

 private:
  struct Unkept {
    std::shared_ptr<const HistoryDescriptor> Entry;
    std::exception_ptr Failure;
    Duration Due{};
    Duration Wait = kFirstWait;
  };

  std::shared_ptr<const HistoryDescriptor> TakeNext();
  void SendAll();
  void Note(const std::shared_ptr<const HistoryDescriptor>& entry, std::exception_ptr failure);

  const Send send_;
  const std::shared_ptr<const Clock> clock_;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<const HistoryDescriptor>> waiting_;
  std::shared_ptr<const HistoryDescriptor> sending_;
  std::condition_variable_any sent_;
  bool is_sending_ = false;
  std::map<Guid, Unkept> unkept_;
};

}  // namespace quandrel
