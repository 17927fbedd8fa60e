#include "host/solve/range_notation.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "host/json.h"

namespace quandrel::host {
namespace {

constexpr std::string_view kSeparators = " ,;";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kRanksUpwards = "23456789TJQKA";
constexpr std::string_view kSuitLetters = "cdhs";
constexpr int kAce = 12;

/// -1 for no rank.
int RankOf(char letter) {
  const size_t rank = kRanksUpwards.find(letter);
  return rank == kRanksUpwards.npos ? -1 : static_cast<int>(rank);
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool IsCard(std::string_view text) { return RankOf(text[0]) >= 0 && kSuitLetters.find(text[1]) != kSuitLetters.npos; }

/// "AcKd" or "KdAc".
bool IsPocket(std::string_view text) {
  return text.size() == 4 && IsCard(text.substr(0, 2)) && IsCard(text.substr(2)) && text.substr(0, 2) != text.substr(2);
}

/// "", "s" or "o" at the end of `text` goes into `suffix`.
std::string_view CutSuffix(std::string_view text, std::string_view& suffix) {
  suffix = text.ends_with('s') || text.ends_with('o') ? text.substr(text.size() - 1) : "";
  return text.substr(0, text.size() - suffix.size());
}

/// "QQ", "AK", "AKs" and "AKo".
bool IsClass(std::string_view text) {
  std::string_view suffix;
  text = CutSuffix(text, suffix);
  if (text.size() != 2) return false;
  const int high = RankOf(text[0]), low = RankOf(text[1]);
  return low >= 0 && (suffix.empty() ? high >= low : high > low);
}

/// "TT+", and "55-22" in either order.
bool IsPairRun(std::string_view text) {
  if (text.size() == 3 && text[2] == '+') return text[0] == text[1] && RankOf(text[0]) >= 0 && RankOf(text[0]) < kAce;
  return text.size() == 5 && text[2] == '-' && text[0] == text[1] && text[3] == text[4] && RankOf(text[0]) >= 0 &&
         RankOf(text[3]) >= 0 && text[0] != text[3];
}

/// The kickers under one high card: "ATs+" up to the high card's neighbour, "A2s-A5s" in either order, "Ax" for all.
bool IsKickerRun(std::string_view text) {
  std::string_view suffix;
  if (text.ends_with('+')) {
    text = CutSuffix(text.substr(0, text.size() - 1), suffix);
    const int high = text.size() == 2 ? RankOf(text[0]) : -1, low = RankOf(text[1]);
    return high >= 0 && low >= 0 && low < high - 1;
  }
  const size_t dash = text.find('-');
  if (dash == text.npos) {
    text = CutSuffix(text, suffix);
    return text.size() == 2 && text[1] == 'x' && RankOf(text[0]) >= 2;
  }
  std::string_view first_suffix, second_suffix;
  const std::string_view first = CutSuffix(text.substr(0, dash), first_suffix);
  const std::string_view second = CutSuffix(text.substr(dash + 1), second_suffix);
  if (first.size() != 2 || second.size() != 2 || first_suffix != second_suffix || first[0] != second[0]) return false;
  const int high = RankOf(first[0]), one = RankOf(first[1]), other = RankOf(second[1]);
  return high >= 0 && one >= 0 && other >= 0 && one != other && one < high && other < high;
}

/// Any two cards up from a high card: "Kx+", or "Tx-Jx" upwards.
bool IsHighCardRun(std::string_view text) {
  if (text.size() == 3) return text[1] == 'x' && text[2] == '+' && RankOf(text[0]) >= 0 && RankOf(text[0]) < kAce;
  return text.size() == 5 && text[1] == 'x' && text[2] == '-' && text[4] == 'x' && RankOf(text[0]) >= 0 &&
         RankOf(text[0]) < RankOf(text[3]);
}

bool IsToken(std::string_view text) {
  return IsPocket(text) || IsClass(text) || IsPairRun(text) || IsKickerRun(text) || IsHighCardRun(text);
}

/// An item split as the library splits it: the weight that stands before it as a percentage or after it as a
/// fraction, or the label before it, and its word.
struct Item {
  std::string_view Token;
  std::optional<double> Weight;
  std::optional<std::string_view> Label;
  bool IsPercentage = false;  ///< The weight stands before the word.
};

Item Split(std::string_view item) {
  const size_t colon = item.find(':');
  if (colon == item.npos) return {item};
  const std::string_view left = item.substr(0, colon), right = item.substr(colon + 1);
  if (const std::optional<double> fraction = ReadNumber(right); fraction && right.find('.') != right.npos) {
    return {Trim(left), fraction};
  }
  if (const std::optional<double> percentage = ReadNumber(left)) {
    return {Trim(right), *percentage / kPercent, std::nullopt, true};
  }
  return {right, std::nullopt, Trim(left)};
}

/// "50%", "5O" (a letter O) or "½" as the weight that it looks like, if it does.
std::optional<std::string> AsWeight(std::string_view label) {
  constexpr std::pair<std::string_view, std::string_view> kFractions[] = {{"½", "50"}, {"¼", "25"}, {"¾", "75"}};
  for (const auto& [fraction, percentage] : kFractions) {
    if (Trim(label) == fraction) return std::string(percentage);
  }
  std::string text(label);
  std::erase(text, '%');
  std::ranges::replace(text, 'O', '0');
  std::ranges::replace(text, 'o', '0');
  if (!std::ranges::any_of(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) return {};
  return ReadNumber(text) ? std::optional(text) : std::nullopt;
}

/// The ranks of a pocket such as "AhKd", the higher first, and whether its suits are the same.
struct Hand {
  int High = 0;
  int Low = 0;
  bool IsSuited = false;

  bool IsPair() const { return High == Low; }
  /// Of "", "s" or "o".
  bool Fits(std::string_view suffix) const { return suffix.empty() || (suffix == "s") == IsSuited; }
};

bool IsBetween(int rank, int one, int other) { return rank >= std::min(one, other) && rank <= std::max(one, other); }

/// Whether a token that `IsToken` takes names the pocket, as the library's vocabulary reads it.
bool Names(std::string_view token, std::string_view pocket) {
  if (IsPocket(token)) {
    return token == pocket || (token.substr(0, 2) == pocket.substr(2) && token.substr(2) == pocket.substr(0, 2));
  }
  const int one = RankOf(pocket[0]), other = RankOf(pocket[2]);
  const Hand hand{std::max(one, other), std::min(one, other), pocket[1] == pocket[3]};
  std::string_view suffix;
  if (IsClass(token)) {
    const std::string_view ranks = CutSuffix(token, suffix);
    return RankOf(ranks[0]) == hand.High && RankOf(ranks[1]) == hand.Low && hand.Fits(suffix);
  }
  if (IsPairRun(token)) {
    return hand.IsPair() && (token.ends_with('+') ? hand.High >= RankOf(token[0])
                                                  : IsBetween(hand.High, RankOf(token[0]), RankOf(token[3])));
  }
  if (hand.IsPair()) return false;
  if (IsHighCardRun(token)) return hand.High >= RankOf(token[0]) && (token.size() == 3 || hand.Low <= RankOf(token[3]));
  // A run of kickers under one high card: "ATs+", "Ax" or "A2s-A5s".
  if (token.ends_with('+')) {
    const std::string_view ranks = CutSuffix(token.substr(0, token.size() - 1), suffix);
    return RankOf(ranks[0]) == hand.High && hand.Low >= RankOf(ranks[1]) && hand.Fits(suffix);
  }
  const size_t dash = token.find('-');
  const std::string_view first = CutSuffix(token.substr(0, dash), suffix);
  if (RankOf(first[0]) != hand.High || !hand.Fits(suffix)) return false;
  return dash == token.npos || IsBetween(hand.Low, RankOf(first[1]), RankOf(token[dash + 2]));
}

std::vector<std::string_view> Items(std::string_view range) {
  std::vector<std::string_view> items;
  for (size_t end = 0; !range.empty(); range.remove_prefix(std::min(end + 1, range.size()))) {
    end = std::min(range.find_first_of(kSeparators), range.size());
    if (end > 0) items.push_back(range.substr(0, end));
  }
  return items;
}

}  // namespace

RangeReading ReadRange(std::string_view range) {
  const std::vector<std::string_view> items = Items(range);
  RangeReading reading;
  double current_weight = 1;
  std::string_view label;
  std::optional<std::string_view> first_label;  // Of the first item that the library keeps.
  for (size_t i = 0; i < items.size(); ++i) {
    const Item item = Split(items[i]);
    current_weight = item.Weight.value_or(current_weight);
    label = item.Label.value_or(label);
    if (!IsToken(item.Token)) {
      reading.Unknown = UnknownItem{std::string(items[i]), i, items.size() - i};
      if (item.Label && IsToken(*item.Label) && IsDigits(item.Token)) {
        const std::string token(item.Token), word(*item.Label);
        reading.Unknown->Meant = *ReadNumber(token) <= 1 ? word + ":" + token + ".0" : token + ":" + word;
      }
      break;
    }
    if (item.Weight && !(*item.Weight >= 0 && *item.Weight <= 1)) reading.WeightsOutOfBounds.emplace_back(items[i]);
    if (item.IsPercentage && *item.Weight > 0 && *item.Weight <= 1 / kPercent) {
      reading.SmallPercentages.push_back({std::string(items[i]), std::string(item.Token), *item.Weight});
    }
    if (current_weight == 0) continue;  // The library drops the item, and its label with it.
    const std::optional<std::string> weight = AsWeight(label);
    const std::string token(item.Token);
    const LabelledItem labelled{std::string(items[i]), std::string(label), token,
                                weight ? std::optional(*weight + ":" + token) : std::nullopt};
    if (!first_label) first_label = label;
    if (label != *first_label && !reading.SecondLabel) reading.SecondLabel = labelled;
    if (weight && item.Label) reading.WeightLikeLabels.push_back(labelled);
  }
  return reading;
}

std::optional<double> ReadNumber(std::string_view text) {
  text = Trim(text);
  const bool is_negative = text.starts_with('-');
  if (is_negative || text.starts_with('+')) text.remove_prefix(1);
  for (const std::string_view word : {"NaN", "Infinity"}) {
    if (text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0) {
      const double value = word == "NaN" ? std::numeric_limits<double>::quiet_NaN() : HUGE_VAL;
      return is_negative ? -value : value;
    }
  }
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return std::nullopt;
  const size_t whole = std::min(text.find_first_not_of("0123456789,"), text.size());
  std::string number(text.substr(0, whole));
  std::erase(number, ',');
  number += text.substr(whole);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::invalid_argument || end != number.data() + number.size()) return std::nullopt;
  // Beyond a double's range the library reads an infinity, or 0 for a magnitude too small, as strtod gives them.
  if (error == std::errc::result_out_of_range) value = std::strtod(number.c_str(), nullptr);
  return is_negative ? -value : value;
}

bool HasPocket(std::string_view range, std::string_view pocket) {
  double current_weight = 1;
  for (const std::string_view text : Items(range)) {
    const Item item = Split(text);
    current_weight = item.Weight.value_or(current_weight);
    if (!IsToken(item.Token)) return false;
    if (current_weight != 0 && Names(item.Token, pocket)) return true;
  }
  return false;
}

}  // namespace quandrel::host
