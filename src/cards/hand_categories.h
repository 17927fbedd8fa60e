#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/hand_cards.h"
#include "cards/pocket.h"

namespace quandrel {

/// What players call a holding: "TP TK", "Flush Draw". Names and groups appear in requests and replies.
struct HandCategory {
  std::string_view Name;
  std::optional<std::string_view> Group;  ///< The family of like categories, such as "Top Pair".

  std::string ToString() const;

  bool operator==(const HandCategory&) const = default;
};

/// Every pocket on a board has exactly one category of each sort.
struct HandClassification {
  HandCategory MadeHand;
  HandCategory Draw;
};

namespace HandCategories {

/// The names in the order in which they are shown.
inline constexpr std::array<std::string_view, 22> MadeHandStaticOrder = {
    "Royal flush",  "Straight flush", "Four of a kind", "Full house", "A-high flush",
    "K-high flush", "Weak flush",     "Straight",       "Set",        "Trips",
    "Two Pair",     "OverPair",       "TP TK",          "TP WK",      "Strong Pair",
    "2nd Pair",     "Medium Pair",    "3rd Pair",       "Weak Pair",  "A-high",
    "K-high",       "Nothing"};
inline constexpr std::array<std::string_view, 8> DrawStaticOrder = {"No Draw", "Combo Draw", "Flush Draw", "OESD",
                                                                    "Gutshot", "BD_FD_SD",   "BD_FD",      "BD_SD"};

/// The pocket must share no card with the board. On a flop this may evaluate a thousand runouts: keep the result.
HandClassification Classify(HandCards board, Pocket pocket);

/// Every label: the names of the made hands and of the draws in the order in which they are tried, then the groups.
std::vector<std::string_view> CreateIndex();

}  // namespace HandCategories
}  // namespace quandrel
