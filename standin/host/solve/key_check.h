#pragma once

#include <string>
#include <vector>

#include "host/library/library.h"

namespace quandrel::host {

/// The key's mistakes were errors, and have been written to the error stream.
struct KeyRefused {};

/// What the host finds in a key before the library sees it. Each finding is a sentence that names the item.
struct KeyFindings {
  /// What the library would pass over in silence: a member that it does not read; a range item that it does not know,
  /// and every item after it; a label that looks like a weight, which leaves the weight out; a rule's `player`,
  /// `state` or `phase` that it takes as any; a lock key that is no range, hand category or group.
  std::vector<std::string> Oversights;
  /// What the library refuses: a range with two labels.
  std::vector<std::string> Refusals;
};

/// A key that is no JSON has no findings, since the library refuses it anyway.
KeyFindings CheckKey(const Library& library, const std::string& key);

}  // namespace quandrel::host
