/* Compiled as C, with nothing included before. */
#include "quandrel.h"

char16_t* (*const kCalculateHistory)(const char16_t*, int32_t, const char16_t*) = CalculateHistory;
