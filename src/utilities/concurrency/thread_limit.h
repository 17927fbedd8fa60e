#pragma once

#include <algorithm>

#include "utilities/record.h"

namespace quandrel {

/// The most threads that may compute at once.
struct ThreadLimit {
  int Limit = 0;  ///< 0 means no limit.

  /// The stricter of two limits.
  static constexpr ThreadLimit Combine(ThreadLimit a, ThreadLimit b) {
    return a.Limit == 0 ? b : b.Limit == 0 ? a : ThreadLimit{std::min(a.Limit, b.Limit)};
  }

  bool operator==(const ThreadLimit&) const = default;
  BOOST_DESCRIBE_CLASS(ThreadLimit, (), (Limit), (), ())
};

}  // namespace quandrel
