#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quandrel {

/// The different flops of a batch's text, in order: "AsKd7c, 2h 3h 4h:0.5". What follows a ":" in a field is ignored.
/// Raises `PreconditionException` unless the cards come in threes.
std::vector<std::string> ParseFlopList(std::string_view text);

}  // namespace quandrel
