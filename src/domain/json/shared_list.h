#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/json/dto.h"

namespace quandrel {

/// A `NullableList` that many records hold at once, such as the flops of a batch, which every entry of the batch
/// carries: copies share one vector, and the text that it is written as. It reads and writes as that list would, and
/// compares by content.
template <class T>
class SharedList {
 public:
  using Items = std::vector<std::optional<T>>;

  SharedList() = default;
  SharedList(Items items) : shared_(std::make_shared<const Shared>(std::move(items))) {}

  explicit operator bool() const { return shared_ != nullptr; }
  const Items& operator*() const { return shared_->List; }
  const Items* operator->() const { return &shared_->List; }

  Json ToJson() const { return shared_ ? quandrel::ToJson(shared_->List) : Json(); }
  static SharedList FromJson(const Json& node) { return quandrel::FromJson<Items>(node); }

  /// Appends the compact text of `ToJson()`, which is written once for all the copies.
  void AppendJson(std::string& out) const { out += shared_ ? shared_->Text() : "null"; }

  bool operator==(const SharedList& other) const {
    return shared_ == other.shared_ || (shared_ && other.shared_ && std::ranges::equal(**this, *other));
  }

 private:
  struct Shared {
    explicit Shared(Items items) : List(std::move(items)) {}

    const std::string& Text() const {
      std::call_once(written_, [this] { text_ = quandrel::ToJson(List).ToString(); });
      return text_;
    }

    const Items List;

   private:
    mutable std::once_flag written_;
    mutable std::string text_;
  };

  std::shared_ptr<const Shared> shared_;
};

}  // namespace quandrel
