#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quandrel {

/// The most flops that a batch may have: as many as differ under suit symmetry. Every entry of a batch carries the
/// batch's whole list, so its records grow with the square of this.
inline constexpr size_t kMaxBatchFlops = 1755;

/// The different flops of a batch's text, in order: "AsKd7c, 2h 3h 4h:0.5". What follows a ":" in a field is ignored.
/// Raises `PreconditionException` unless the cards come in threes, and for more than `kMaxBatchFlops` flops, as soon
/// as it meets the first flop beyond them.
std::vector<std::string> ParseFlopList(std::string_view text);

}  // namespace quandrel
