#include "domain/api/get_configuration.h"

#include "utilities/text/multiline.h"

namespace quandrel::GetConfigurationApi {

std::string Result::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("Result", indent).AppendMembers(*this).ToString();
}

}  // namespace quandrel::GetConfigurationApi
