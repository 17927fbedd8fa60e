#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/json/dto.h"

namespace quandrel {

/// A `NullableList` that many records hold at once, such as the flops of a batch, which every entry of the batch
/// carries: copies share one vector. It reads and writes as that list would, and compares by content.
template <class T>
class SharedList {
 public:
  using Items = std::vector<std::optional<T>>;

  SharedList() = default;
  SharedList(Items items) : items_(std::make_shared<const Items>(std::move(items))) {}

  explicit operator bool() const { return items_ != nullptr; }
  const Items& operator*() const { return *items_; }
  const Items* operator->() const { return items_.get(); }

  Json ToJson() const { return items_ ? quandrel::ToJson(*items_) : Json(); }
  static SharedList FromJson(const Json& node) { return quandrel::FromJson<Items>(node); }

  bool operator==(const SharedList& other) const {
    return items_ == other.items_ || (items_ && other.items_ && std::ranges::equal(*items_, *other.items_));
  }

 private:
  std::shared_ptr<const Items> items_;
};

}  // namespace quandrel
