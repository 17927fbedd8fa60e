#pragma once

#include <string>

#include <gmock/gmock.h>

namespace quandrel {

/// Matches a function that raises `Exception` with `text` in its message.
template <class Exception = std::exception>
auto FailsWith(const std::string& text) {
  return testing::ThrowsMessage<Exception>(testing::HasSubstr(text));
}

}  // namespace quandrel
