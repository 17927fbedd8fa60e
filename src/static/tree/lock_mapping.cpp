/*
 * Finds a lock's node in the tree and reads its children's action codes in child order, which
 * `Apply` hands on to the mapping.
 */
#include "static/tree/lock_mapping.h"

#include "utilities/preconditions.h"

namespace quandrel {

std::vector<std::string> LockedActionCodes(const LockEntry& lock, const StructureTree& tree) {
  const StructureMeta& node = Preconditions::NotNull(tree.MetaByKey(lock.NodeId), "locked node " + lock.NodeKey());
  std::vector<std::string> codes;
  for (const int child : node.Children) codes.push_back(tree.MetaAt(child)->ActionCode);
  return codes;
}

}  // namespace quandrel
