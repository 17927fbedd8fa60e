/*
 * Groups pockets that the board's suit symmetries turn into one another, by giving each a
 * canonical form and gathering those whose forms are equal.
 */
#include "static/street/convolution.h"

#include <algorithm>

#include <fmt/core.h>

#include "cards/suit_canonicalizer.h"
#include "utilities/text/to_string.h"

namespace quandrel {

Convolution Convolution::Create(CardsSet board, std::vector<Pocket> pockets, SuitIsomorphism symmetry) {
  Convolution convolution{board, symmetry & SuitIsomorphism::Of(board), std::move(pockets)};
  // Maps the index of a canonical form to its group, or to -1 until one turns up. The form is only
  // a key and need not be in the list itself: a group is represented by whichever of its pockets
  // came first.
  std::vector<int> group_of(kPocketCount, -1);
  for (const Pocket pocket : convolution.From) {
    const Pocket canonical = SuitCanonicalizer(convolution.SuitSymmetry).FixCards(pocket.Cards()).Resolve().Map(pocket);
    int& group = group_of[canonical.Index()];
    if (group < 0) {
      group = static_cast<int>(convolution.Groups.size());
      convolution.Groups.emplace_back();
    }
    convolution.Groups[group].push_back(pocket);
  }
  return convolution;
}

std::string Convolution::ToString() const {
  const std::string counts = fmt::format("{}->{}", From.size(), Groups.size());
  return ToStringHelper("Convolution").Add(counts).Add(Board).Add(SuitSymmetry).ToString();
}

std::string Convolution::ToStringMultilined(std::string_view indent) const {
  std::string text = fmt::format("{}{}\n", indent, ToString());
  for (const std::vector<Pocket>& group : Groups) {
    std::vector<std::string> members;
    for (const Pocket pocket : group) {
      // The number in brackets is the pocket's position in `From`, which shows how the groups
      // scatter over the original list.
      members.push_back(fmt::format("{}[{}]", pocket.Text(), std::ranges::find(From, pocket) - From.begin()));
    }
    text += fmt::format("{}  {}\n", indent, JoinToString(members, ","));
  }
  return text;
}

}  // namespace quandrel
