/*
 * Prints the settings by handing their members and the caller's indent to `MembersMultilined`.
 */
#include "domain/task/mtt_settings_dto.h"

#include "utilities/text/multiline.h"

namespace quandrel {

std::string MttSettingsDto::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

}  // namespace quandrel
