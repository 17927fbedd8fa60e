/*
 * Renders a betting node as text: `Describe` appends a short form to the caller's helper, which
 * range nodes also use, while `ToString` adds the derived flags to the record.
 */
#include "static/tree/structure_meta.h"

namespace quandrel {

ToStringHelper& StructureMeta::Describe(ToStringHelper& text) const {
  std::vector<std::string> children;
  for (const int child : Children) children.push_back("#" + std::to_string(child));
  return text.Add("#" + std::to_string(Index)).Add(Type).Add(Code).Add(children);
}

std::string StructureMeta::ToString() const {
  return RecordText(*this)
      .Add("IsRoot", IsRoot())
      .Add("IsSemiRoot", IsSemiRoot())
      .Add("IsLeaf", IsLeaf())
      .Add("IsSemiLeaf", IsSemiLeaf())
      .ToString();
}

}  // namespace quandrel
