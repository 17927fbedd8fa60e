#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "domain/task/compound_task_key.h"

namespace quandrel {

/// The keys whose stored solutions are being read back into memory, so that their entries can show it. For any thread.
class Restores {
 public:
  /// Lists a key for as long as it lives.
  class Mark {
   public:
    Mark(Restores& restores, CompoundTaskKey key);
    ~Mark();

    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

   private:
    Restores& restores_;
    const CompoundTaskKey key_;
  };

  bool Contains(const std::optional<CompoundTaskKey>& key) const;

 private:
  mutable std::mutex mutex_;
  std::vector<CompoundTaskKey> keys_;  ///< Once for each restore; a key may be read by two at once.
};

}  // namespace quandrel
