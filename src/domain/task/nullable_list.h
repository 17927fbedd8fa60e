#pragma once

#include <optional>
#include <vector>

namespace quandrel {

/// A JSON array in which a null is kept as it is, to be refused where the item is used.
template <class T>
using NullableList = std::vector<std::optional<T>>;

}  // namespace quandrel
