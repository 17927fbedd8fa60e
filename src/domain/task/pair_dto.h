#pragma once

#include "utilities/pair.h"

namespace quandrel {

// A pair is its own JSON form: {"ip":1,"oop":2}.
using PairDoubleDto = Pair<double>;
using PairIntDto = Pair<int>;

}  // namespace quandrel
