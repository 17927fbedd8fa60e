#include "engine/chain/chain_entry.h"

namespace quandrel {

ChainEntry::ChainEntry(std::shared_ptr<const CfrStaticBuilder> builder, bool allow_data, Completion<Provider> opened)
    : Builder(std::move(builder)),
      AllowData(allow_data),
      Opened(std::move(opened)),
      Runouts(Builder->Work()->Runouts()) {
  // A task may name its root by an alias, such as "#" or an index.
  const std::string key = Builder->Work()->OutputId();
  const StructureMeta* root = Builder->Tree().MetaByKey(key);
  Root = root ? root->Code : key;
}

}  // namespace quandrel
