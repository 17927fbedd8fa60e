#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace quandrel {

class HistoryDescriptor;
struct HistoryItemDto;

/// Sends records to the internal API in the background. They go one at a time, each as it is when its turn comes, so an
/// older state never overtakes a newer one. For any thread.
class HistoryPublisher : public std::enable_shared_from_this<HistoryPublisher> {
 public:
  using Send = std::function<void(const HistoryItemDto&)>;

  /// `send` must co-own what it touches. Its failures are dropped.
  explicit HistoryPublisher(Send send) : send_(std::move(send)) {}

  /// Never waits. A record whose key has no target is not sent.
  void Publish(const std::shared_ptr<const HistoryDescriptor>& entry);

 private:
  std::shared_ptr<const HistoryDescriptor> TakeNext();
  void SendAll();

  const Send send_;
  std::mutex mutex_;
  std::deque<std::shared_ptr<const HistoryDescriptor>> waiting_;
  bool is_sending_ = false;
};

}  // namespace quandrel
