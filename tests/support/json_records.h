#pragma once

#include <string_view>

#include <gmock/gmock.h>

#include "domain/json/dto.h"

namespace quandrel {

template <class T>
T ReadJson(std::string_view text) {
  return FromJsonText<T>(text).value();
}

/// Fails if a key of `text` is unknown to `T`, spelt differently or out of order.
template <class T>
void ExpectRoundTrip(std::string_view text) {
  EXPECT_EQ(ToJsonText(ReadJson<T>(text)), text);
}

}  // namespace quandrel
