/*
 * Checks the key and its target first, then what depends on a task.
 */
#include "api/commands/solving/requested_key.h"

#include "domain/task/exploitability_target.h"
#include "engine/sizing/auto_rules.h"

namespace quandrel {

void ValidateRequestedKey(const CompoundTaskKey& key, const NullableList<LockEntryDto>& locks,
                          const QuandrelSettings& settings) {
  key.Validate(settings);
  ExploitabilityTarget::Validate(key.TargetExploitability);
  // Without a task there are no rules to check and no flop to hold the locks against.
  if (!key.Task) return;
  ValidateAutoRules(key.Task->Rules);
  LockEntry::ValidateRunouts(locks, CardsSet::Parse(*key.Task->Flop));
}

}  // namespace quandrel
