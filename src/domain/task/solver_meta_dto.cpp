/*
 * Renders the record's members as multiline text through the shared `MembersMultilined`.
 */
#include "domain/task/solver_meta_dto.h"

#include "utilities/text/multiline.h"

namespace quandrel {

std::string SolverMetaDto::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

}  // namespace quandrel
