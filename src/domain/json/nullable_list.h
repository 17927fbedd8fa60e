#pragma once

#include <optional>
#include <vector>

namespace quandrel {

/// A list that is read from one peer and passed on to another as it came: it may be absent, and so may each element.
template <class T>
using NullableList = std::optional<std::vector<std::optional<T>>>;

}  // namespace quandrel
