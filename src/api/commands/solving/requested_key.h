#pragma once

#include "domain/task/compound_task_key.h"

namespace quandrel {

struct QuandrelSettings;

/// Refuses, before an entry is made for it, what no solve of `key` could use: an invalid key or target, an automatic
/// size in a rule that no sizing reads, and lock runouts that name no runout off the flop. `locks` are the key's locks
/// as the request wrote them, or none if they are checked already.
void ValidateRequestedKey(const CompoundTaskKey& key, const NullableList<LockEntryDto>& locks,
                          const QuandrelSettings& settings);

}  // namespace quandrel
