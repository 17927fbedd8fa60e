#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/json/dto.h"
#include "domain/task/solver_mode.h"
#include "utilities/guid.h"
#include "utilities/time/date_time.h"

// Between the host's UTF-16 texts and the library's values. A text that is not well-formed UTF-16 is a failure.
namespace quandrel {

/// As UTF-8; none for a null pointer.
std::optional<std::string> ReadText(const char16_t* text);

Guid ReadId(const char16_t* text);

/// All zero for a null pointer.
Guid ReadOptionalId(const char16_t* text);

/// `Performance` for a null or empty text, and `Accurate` for an unknown name.
SolverMode ReadMode(const char16_t* text);

/// None for a null pointer.
std::optional<DateTime> ReadDate(const char16_t* text);

/// None for a null or empty text.
template <class T>
std::optional<T> ReadJson(const char16_t* text) {
  return FromJsonText<T>(ReadText(text).value_or(""));
}

/// A copy from `malloc`, for the host to free. Bytes that are not UTF-8, as in a file's name, become U+FFFD.
char16_t* CopyToHost(std::string_view text);

}  // namespace quandrel
