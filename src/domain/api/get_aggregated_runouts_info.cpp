/*
 * Renders one player's frame and the whole result as indented text: a frame puts its prize pool in
 * the title and lists its content below, while a result hands its described members to the shared
 * helper.
 */
#include "domain/api/get_aggregated_runouts_info.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel::GetAggregatedRunoutsInfoApi {

std::string Frame::ToStringMultilined(std::string_view indent) const {
  const std::string title = "Frame: EffectivePrizePool: " + ToStringSafe(EffectivePrizePool);
  return MultilineHelper(title, indent).AppendItems(Content).ToString();
}

std::string Result::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("GetAggregatedRunoutsInfoApi.Result", indent).AppendMembers(*this).ToString();
}

}  // namespace quandrel::GetAggregatedRunoutsInfoApi
