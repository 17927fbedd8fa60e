#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/pocket.h"
#include "utilities/record.h"

namespace quandrel {

struct PocketWeight {
  quandrel::Pocket Pocket;
  float Weight = 0;

  bool operator==(const PocketWeight&) const = default;
  BOOST_DESCRIBE_CLASS(PocketWeight, (), (Pocket, Weight), (), ())
};

/// A range text lists the tokens of range_tokens.h, such as "QQ+,AK;50:A2s-A5s,KQs:0.25". A percentage before a token
/// or a fraction after it is the weight of that token and of all that follow, until the next weight. Any other prefix
/// is a label, which sticks in the same way.
namespace PokerPockets {

/// The pockets that a text names with a weight other than 0, in pocket order, each with its largest weight. Reading
/// stops silently at an unknown token. Two different labels are an `InvalidOperationException`.
std::vector<PocketWeight> ParseRange(std::string_view text);

/// The pockets of `ParseRange`.
std::vector<Pocket> ParseRangeList(std::string_view text);

/// A weight as a range text holds it: in percent, rounded to two decimals.
double ToRoundedPercent(float weight);

/// Writes the pockets in groups of one rounded weight, heaviest first, each with the largest tokens that fit. A token
/// may take in pockets that `board` rules out.
std::string FormatRange(std::span<const PocketWeight> range, CardsSet board = {});

/// The tokens of one such group, joined by ",".
std::string FormatPockets(std::span<const Pocket> pockets, CardsSet board = {});

}  // namespace PokerPockets
}  // namespace quandrel
