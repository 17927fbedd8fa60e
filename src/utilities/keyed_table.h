#pragma once

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "utilities/failure.h"
#include "utilities/text/to_string.h"

namespace quandrel {

/// Maps each item to the number of its group. Groups are numbered from 0 as their keys first appear.
template <class T>
class KeyedTable {
 public:
  /// An item that occurs twice is an `ArgumentException`.
  template <class Items, class KeyOf>
  static KeyedTable Create(const Items& items, KeyOf key_of) {
    KeyedTable table;
    std::map<std::decay_t<std::invoke_result_t<KeyOf, const T&>>, int> groups;
    for (const T& item : items) {
      const int group = groups.try_emplace(key_of(item), static_cast<int>(groups.size())).first->second;
      if (!table.map_.emplace(item, group).second) throw ArgumentException("Duplicate item: " + ToStringSafe(item));
    }
    return table;
  }

  const std::map<T, int>& Map() const { return map_; }

  std::string ToString() const {
    std::vector<int> groups;
    for (const auto& entry : map_) groups.push_back(entry.second);
    return ToStringHelper("KeyedTable").Add(groups).ToString();
  }

 private:
  std::map<T, int> map_;
};

}  // namespace quandrel
