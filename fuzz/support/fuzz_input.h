#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utilities/failure.h"

namespace quandrel {

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

/// Runs `work`, for which refusing the input with a `Failure` is a right answer. Anything else escapes, and the fuzzer
/// reports it.
template <class Work>
void AllowingRefusal(Work work) {
  try {
    work();
  } catch (const Failure&) {
  }
}

}  // namespace quandrel
