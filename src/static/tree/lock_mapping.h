#pragma once

#include <string>
#include <vector>

#include "domain/task/lock_entry.h"
#include "static/tree/structure_tree.h"

namespace quandrel {

/// The action codes of the locked node, in action order. Fails if the tree has no such node.
std::vector<std::string> LockedActionCodes(const LockEntry& lock, const StructureTree& tree);

/// The mapping's lock, with its strategies in the action order of `target`.
inline LockEntry Apply(const LockEntryMapping& mapping, const StructureTree& target) {
  return mapping.Apply(LockedActionCodes(mapping.Entry, target));
}

}  // namespace quandrel
