#pragma once

#include <string>
#include <vector>

#include "host/library/library.h"

namespace quandrel::host {

/// The key's mistakes were errors, and have been written to the error stream.
struct KeyRefused {};

/// What the library would pass over in silence: a range item that it does not know, and every item after it; a rule's
/// `player`, `state` or `phase` that it takes as any; a lock key that is no range, hand category or group. Each is a
/// sentence that names the item. A key that is no JSON has none, since the library refuses it anyway.
std::vector<std::string> FindOversights(const Library& library, const std::string& key);

}  // namespace quandrel::host
