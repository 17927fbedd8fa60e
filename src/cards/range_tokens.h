#pragma once

#include <span>
#include <string>
#include <vector>

#include "cards/pocket.h"
#include "cards/pocket_set.h"
#include "utilities/token_table.h"

namespace quandrel {

/// One word of the range notation: a pocket ("AcKd"), a class ("AKs"), both classes of two ranks ("AK"), a run of pairs
/// ("55-22", "TT+"), a run of kickers ("A2s-A5s", "KT+", "Axo") or a run of high cards ("Tx-Jx", "Kx+").
struct RangeToken {
  std::string Text;
  std::vector<Pocket> Pockets;
  std::vector<HandClass> HandClasses;  ///< Empty for a single pocket.
  bool Preferable = true;              ///< Whether it is written as well as read.

  /// Whether it names some of `remaining`, and nothing else that is not `blocked`.
  bool CanCover(const PocketSet& remaining, const PocketSet& blocked) const;

  std::string ToString() const;
};

namespace PokerPockets {

/// The whole vocabulary: what is not here is no token.
const TokenTable<RangeToken>& Tokens();

/// The preferable tokens: those of more pockets first, and among them the shorter texts.
std::span<const RangeToken* const> WriterTokens();

}  // namespace PokerPockets
}  // namespace quandrel
