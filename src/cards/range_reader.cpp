/*
 * Reads a range text into pocket weights. The text is split into fields, each field is resolved
 * against the weight and label carried over from the one before, and its token's pockets are
 * entered in an array by pocket index. Walking that array in deck order makes the result
 * independent of the order of the tokens.
 */
#include <cmath>
#include <optional>

#include "cards/range_notation.h"
#include "cards/range_tokens.h"
#include "utilities/failure.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

/// One item of a range text, with the weight and the label in force for it.
struct Item {
  std::string_view Token;
  std::string_view Label;
  double Weight = 1;
};

Item ReadItem(std::string_view text, const Item& previous) {
  const size_t colon = text.find(':');
  if (colon == text.npos) return {text, previous.Label, previous.Weight};

  const std::string_view left = text.substr(0, colon), right = text.substr(colon + 1);
  // Only a decimal point marks a weight on the right, so "KQs:0.25" is tried here first, while
  // "50:A2s" falls through and becomes 50 / 100 = 0.5.
  if (right.find('.') != right.npos) {
    if (const auto fraction = ParseDouble(right)) return {Trim(left), previous.Label, *fraction};
  }
  if (const auto percent = ParseDouble(left)) return {Trim(right), previous.Label, *percent / 100};
  return {right, Trim(left), previous.Weight};
}

/// 0 stands for no weight yet. NaN wins, so that it cannot hide from the range's validation.
void KeepLarger(double& kept, double weight) {
  // Once NaN is kept, both comparisons with it are false and no later number replaces it.
  // Otherwise "50:AA;100:AA" leaves AA at 1.
  if (kept == 0 || weight > kept || std::isnan(weight)) kept = weight;
}

/// The weights by pocket index.
std::vector<double> ReadWeights(std::string_view text) {
  std::vector<double> weights(kPocketCount);
  std::optional<std::string_view> label;
  Item item;
  for (const std::string_view field : Split(text, PokerPockets::kSeparators)) {
    if (field.empty()) continue;
    item = ReadItem(field, item);
    const RangeToken* token = PokerPockets::Tokens().Find(item.Token);
    // What was read before the unknown token stays in the result.
    if (!token) break;
    if (item.Weight == 0) continue;
    // Having no label counts as the empty label, so a labelled token after an unlabelled one
    // throws too. Tokens of weight 0 were skipped above and take no part.
    if (label && label != item.Label)
      throw InvalidOperationException("The range has more than one element: two labels.");
    label = item.Label;
    for (const Pocket pocket : token->Pockets) KeepLarger(weights[pocket.Index()], item.Weight);
  }
  return weights;
}

}  // namespace

std::vector<PocketWeight> PokerPockets::ParseRange(std::string_view text) {
  const std::vector<double> weights = ReadWeights(text);
  std::vector<PocketWeight> range;
  for (const Pocket pocket : Deck::Pockets) {
    // Negative and NaN weights pass through; `PocketsRange::Create` drops the former and rejects
    // the latter.
    if (const double weight = weights[pocket.Index()]; weight != 0)
      range.push_back({pocket, static_cast<float>(weight)});
  }
  return range;
}

std::vector<Pocket> PokerPockets::ParseRangeList(std::string_view text) {
  std::vector<Pocket> pockets;
  for (const PocketWeight& entry : ParseRange(text)) pockets.push_back(entry.Pocket);
  return pockets;
}

}  // namespace quandrel
