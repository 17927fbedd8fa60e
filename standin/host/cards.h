#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Cards as the library writes them: "Ah", "AhKd", and the starters "AA", "AKs" and "AKo".
namespace quandrel::host {

inline constexpr std::string_view kRanks = "AKQJT98765432";
inline constexpr std::string_view kSuits = "shdc";
inline constexpr size_t kCardLength = 2;

inline bool IsCard(std::string_view text) {
  return text.size() == kCardLength && kRanks.find(text[0]) != kRanks.npos && kSuits.find(text[1]) != kSuits.npos;
}

/// Without the separators that the library allows between the cards.
inline std::string CardsOf(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == ',' || c == ';'; });
  return text;
}

inline bool HasCard(std::string_view cards, std::string_view card) { return cards.find(card) != cards.npos; }

/// Aces first, and within a rank the suits in the order of `kSuits`.
inline bool IsCardBefore(std::string_view card, std::string_view other) {
  const auto place = [](std::string_view card) { return std::pair(kRanks.find(card.at(0)), kSuits.find(card.at(1))); };
  return place(card) < place(other);
}

inline std::vector<std::string> SplitCards(std::string_view text) {
  std::vector<std::string> cards;
  for (size_t at = 0; at < text.size(); at += kCardLength) cards.emplace_back(text.substr(at, kCardLength));
  return cards;
}

/// The starter in a cell of the 13 x 13 grid: aces at the top left, and suited hands above the pairs.
inline std::string StarterAt(size_t row, size_t column) {
  if (row == column) return {kRanks[row], kRanks[row]};
  return row < column ? std::string{kRanks[row], kRanks[column], 's'} : std::string{kRanks[column], kRanks[row], 'o'};
}

}  // namespace quandrel::host
