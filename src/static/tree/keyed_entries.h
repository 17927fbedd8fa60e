#pragma once

#include <map>
#include <utility>

#include "static/tree/structure_meta.h"

namespace quandrel {

/// Values kept by street and node kind, filled once and then only read. A pair without a value of its own gives the
/// one shared fallback.
template <class Value>
class KeyedEntries {
 public:
  explicit KeyedEntries(Value fallback) : fallback_(std::move(fallback)) {}

  void Set(Phase phase, StructureType type, Value value) { entries_.insert_or_assign({phase, type}, std::move(value)); }

  const Value& Get(Phase phase, StructureType type) const {
    const auto found = entries_.find({phase, type});
    return found == entries_.end() ? fallback_ : found->second;
  }

 private:
  std::map<std::pair<Phase, StructureType>, Value> entries_;
  Value fallback_;
};

}  // namespace quandrel
