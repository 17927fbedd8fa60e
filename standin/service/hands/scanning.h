#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// What the readers of hand histories and of tournament summaries share.
namespace quandrel {

/// Hundredths of a chip or of a currency unit: whole numbers, so that sums are exact.
using Cents = std::int64_t;

constexpr double ToChips(Cents amount) { return static_cast<double>(amount) / 100; }

/// The trimmed lines that are not blank, whatever the line ends.
std::vector<std::string_view> NonBlankLines(std::string_view text);

/// What follows the first `marker`; empty when there is none.
std::string_view After(std::string_view text, std::string_view marker);

/// What precedes the first of the `delimiters`, or the whole text.
std::string_view Before(std::string_view text, std::string_view delimiters);

/// The amount that the text starts with: "1500", "$1,234.50", "€0.25". None when there is none, or an absurd one.
std::optional<Cents> LeadingAmount(std::string_view text);

}  // namespace quandrel
