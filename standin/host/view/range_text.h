#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/solve/spot.h"

namespace quandrel::host {

/// The range as short items of the range notation, such as "TT+", "A5s-A2s", "AhKh" and "50:AQo", heaviest first.
/// A starter counts as whole without the pockets that the flop rules out.
std::vector<std::string> RangeItems(const Range& range, std::string_view flop);

}  // namespace quandrel::host
