/*
 * Builds a tree of the turns and rivers that can follow a flop, merging those that a suit symmetry
 * makes equivalent into one class. The constructor adds the root, and each class deals and groups
 * the children of all its members before recursing into them. `Locate` then looks up a runout's
 * class and finds the suit mapping that leads to its representative.
 */
#include "static/street/runouts_locator.h"

#include <algorithm>

#include <fmt/core.h>

#include "utilities/text/to_string.h"

namespace quandrel {

std::vector<SuitMapper> RunoutsNodeConvolution::GetSuitMappers() const {
  std::vector<SuitMapper> mappers;
  for (const Runouts member : Members) {
    // A class can hold rivers that follow different turns. Only those with the representative's
    // own parent differ from it in the last card alone, so that one swap of suits relates them.
    if (member.Parent() != Representative().Parent()) continue;
    mappers.push_back(SuitMapper::FromSameRank(Representative().Last(), member.Last()).value());
  }
  return mappers;
}

std::string RunoutsNodeConvolution::ToString() const {
  return ToStringHelper("RunoutsNodeConvolution").Add(JoinToString(Members, ",")).ToString();
}

RunoutsLocator::RunoutsLocator(CardsSet flop, Runouts fixed, std::optional<SuitIsomorphism> symmetry)
    : flop_(flop), fixed_(fixed), symmetry_(symmetry.value_or(SuitIsomorphism())) {
  // The hash serves as a plain index, with the highest card twice marking the end of the table.
  // Runouts outside the tree keep -1.
  class_of_.assign(hash_value(Runouts{Deck::CardsById.back(), Deck::CardsById.back()}) + 1, -1);
  AddClass({Runouts()});
}

int RunoutsLocator::AddClass(std::vector<Runouts> members) {
  const int index = static_cast<int>(classes_.size());
  for (const Runouts member : members) class_of_[hash_value(member)] = index;
  classes_.push_back({members});
  for (std::vector<Runouts>& group : GroupChildren(members)) {
    const int child = AddClass(std::move(group));
    // The recursion has added classes meanwhile, so the parent is looked up again by its index,
    // not through a reference taken earlier.
    classes_[index].Children.push_back(child);
  }
  return index;
}

std::vector<Runouts> RunoutsLocator::Deal(Runouts runouts) const {
  if (runouts.River) return {};
  const std::optional<Card> fixed = runouts.Turn ? fixed_.River : fixed_.Turn;
  const CardsSet board = flop_ | runouts.ToCardsSet();
  std::vector<Runouts> children;
  for (const Card card : Deck::CardsById) {
    // Without a fixed card, `value_or` compares the card with itself and lets each one through.
    if (!board.Contains(card) && card == fixed.value_or(card)) children.push_back(runouts.Append(card));
  }
  return children;
}

std::vector<std::vector<Runouts>> RunoutsLocator::GroupChildren(std::span<const Runouts> members) const {
  std::vector<Runouts> keys;
  std::vector<std::vector<Runouts>> groups;
  // Children of all members are pooled, so if the turns Kh and Ks are equivalent, Kh 2h and Ks 2s
  // can share a class.
  for (const Runouts member : members) {
    for (const Runouts child : Deal(member)) {
      const Runouts key = symmetry_.IsEmpty() ? child : child.Canonicalize(symmetry_);
      const size_t group = std::ranges::find(keys, key) - keys.begin();
      if (group == keys.size()) {
        keys.push_back(key);
        groups.emplace_back();
      }
      groups[group].push_back(child);
    }
  }
  return groups;
}

// Each suit has to stay or move to one that `symmetry_` lets it change places with. If only hearts
// and spades can be exchanged, a mapper from hearts to diamonds fails.
bool RunoutsLocator::IsSymmetry(SuitMapper mapper) const {
  return std::ranges::all_of(Deck::Suits, [&](Suit suit) {
    return (SuitMapper::Swap(suit, mapper.Map(suit)).Value() & ~symmetry_.Value()) == 0;
  });
}

RunoutsLocator::Location RunoutsLocator::Locate(Runouts runouts) const {
  if (ClassOf(runouts) < 0) return {runouts};
  const Runouts representative = classes_[ClassOf(runouts)].Representative();
  const auto fits = [&](SuitMapper mapper) { return IsSymmetry(mapper) && runouts.Map(mapper) == representative; };
  // The search relies on members of a class being related by a symmetry, so that some mapper fits.
  return {representative, *std::ranges::find_if(SuitMapper::All, fits)};
}

std::string RunoutsLocator::ToStringMultilined(std::string_view indent) const {
  std::string text = fmt::format("{}RunoutsLocator\n", indent);
  for (const RunoutsNodeConvolution& node : classes_) {
    const int depth = node.Representative().Count();
    // A parent is stored before its children, so indenting by depth is enough to print the tree.
    text += fmt::format("{}{:{}}{}{}\n", indent, "", 2 * depth + 2, depth == 0 ? "Root: " : "", node.ToString());
  }
  return text;
}

}  // namespace quandrel
