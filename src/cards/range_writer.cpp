#include <cmath>
#include <functional>
#include <map>

#include "cards/range_notation.h"
#include "cards/range_tokens.h"
#include "utilities/preconditions.h"
#include "utilities/text/number_text.h"

namespace quandrel {
namespace {

PocketSet BlockedBy(CardsSet board) {
  PocketSet blocked;
  for (const Pocket pocket : Deck::Pockets) {
    if (!board.Compatible(pocket)) blocked.Add(pocket);
  }
  return blocked;
}

/// Covers the pockets greedily. A blocked pocket fills a gap in one token only, and then leaves `blocked`.
std::string Cover(PocketSet remaining, PocketSet& blocked) {
  std::vector<std::string_view> texts;
  for (const RangeToken* token : PokerPockets::WriterTokens()) {
    if (!token->CanCover(remaining, blocked)) continue;
    texts.push_back(token->Text);
    for (const Pocket pocket : token->Pockets) {
      remaining.Remove(pocket);
      blocked.Remove(pocket);
    }
    if (remaining.IsEmpty()) break;
  }
  return JoinToString(texts, ",");
}

}  // namespace

double PokerPockets::ToRoundedPercent(float weight) {
  // The percentage is formed in float, which takes 0.12125f back to the 12.125 that was typed.
  const float percent = weight * 100;
  return std::round(percent * 100.0) / 100;
}

std::string PokerPockets::FormatRange(std::span<const PocketWeight> range, CardsSet board) {
  std::map<double, PocketSet, std::greater<>> groups;
  for (const auto [pocket, weight] : range) groups[ToRoundedPercent(QD_GUARD(Finite, weight))].Add(pocket);
  groups.erase(0);

  PocketSet blocked = BlockedBy(board);
  std::vector<std::string> texts;
  for (const auto& [percent, pockets] : groups) {
    // Weights stick, so 100 goes without saying only at the start.
    const std::string prefix = percent == 100 && texts.empty() ? "" : FormatDecimals(percent, 0, 2) + ":";
    texts.push_back(prefix + Cover(pockets, blocked));
  }
  return JoinToString(texts, ";");
}

std::string PokerPockets::FormatPockets(std::span<const Pocket> pockets, CardsSet board) {
  PocketSet blocked = BlockedBy(board);
  return Cover(PocketSet(pockets), blocked);
}

}  // namespace quandrel
