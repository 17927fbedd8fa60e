/*
 * Renders the configuration result as multi-line text by passing the whole record and the caller's
 * indent to a shared helper.
 */
#include "domain/api/get_configuration.h"

#include "utilities/text/multiline.h"

namespace quandrel::GetConfigurationApi {

std::string Result::ToStringMultilined(std::string_view indent) const { return MembersMultilined(*this, indent); }

}  // namespace quandrel::GetConfigurationApi
