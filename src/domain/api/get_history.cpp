/*
 * Renders a history answer as multi-line text by handing the whole record to the helper that
 * prints members.
 */
#include "domain/api/get_history.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel::GetHistoryApi {

std::string Result::ToStringMultilined(std::string_view indent) const { return MembersMultilined(*this, indent); }

}  // namespace quandrel::GetHistoryApi
