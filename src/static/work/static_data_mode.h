#pragma once

#include "utilities/enum_names.h"

namespace quandrel {

/// Which of its two optional matrices the showdown data of a flop or turn has. A solve has exactly one of them.
enum class StaticDataMode { Full, ConfrontationOnly, OutcomeOnly, WeightsOnly };
BOOST_DESCRIBE_ENUM(StaticDataMode, Full, ConfrontationOnly, OutcomeOnly, WeightsOnly)

}  // namespace quandrel
