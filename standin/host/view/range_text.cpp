/*
 * Writes a range as short notation, the reverse of reading one. RangeItems groups the pockets by
 * weight, and ItemsOf takes whole starters out of each group along the ladders, joining neighbours
 * into runs. Whatever is left is listed pocket by pocket. The flop matters throughout, since a
 * starter counts as whole once it has every pocket that the flop leaves possible.
 */
#include "host/view/range_text.h"

#include <algorithm>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "host/cards.h"

namespace quandrel::host {
namespace {

using Items = std::vector<std::string>;
using Pockets = std::set<std::string>;

/// Starters that the notation joins into runs, best first: the pairs, and the kickers under each high card.
std::vector<Items> Ladders() {
  std::vector<Items> ladders(1 + 2 * kRanks.size());
  for (size_t high = 0; high < kRanks.size(); ++high) {
    ladders[0].push_back(StarterAt(high, high));
    for (size_t low = high + 1; low < kRanks.size(); ++low) {
      ladders[1 + high].push_back(StarterAt(high, low));
      ladders[1 + kRanks.size() + high].push_back(StarterAt(low, high));
    }
  }
  return ladders;
}

/// Each pocket that the flop allows, with its cards in either order.
std::vector<std::pair<std::string, std::string>> PocketsOf(const std::string& starter, std::string_view flop) {
  std::vector<std::pair<std::string, std::string>> pockets;
  for (const char first : kSuits) {
    for (const char second : kSuits) {
      const std::string high{starter[0], first}, low{starter[1], second};
      // For a pair, `first > second` takes each two suits once, which gives 6 pockets. Otherwise
      // the suits must match for a suited starter, 4 pockets, and differ for an offsuit one, 12.
      const bool fits = starter[0] == starter[1] ? first > second : (first == second) == starter.ends_with('s');
      if (fits && !HasCard(flop, high) && !HasCard(flop, low)) pockets.emplace_back(high + low, low + high);
    }
  }
  return pockets;
}

/// Takes the starter out of `pockets` if they have all of it.
bool TakeWhole(const std::string& starter, std::string_view flop, Pockets& pockets) {
  const auto wanted = PocketsOf(starter, flop);
  const auto is_there = [&](const auto& names) {
    return pockets.contains(names.first) || pockets.contains(names.second);
  };
  // `all_of` holds for an empty list, so without the first test a pair with three of its cards on
  // the flop would count as whole.
  if (wanted.empty() || !std::ranges::all_of(wanted, is_there)) return false;
  for (const auto& [name, other_name] : wanted) pockets.erase(pockets.contains(name) ? name : other_name);
  return true;
}

Items ItemsOf(Pockets pockets, std::string_view flop) {
  Items items;
  for (const Items& ladder : Ladders()) {
    // `end` stops at the first starter that is not whole, and `++end` steps over it, so the next
    // run starts behind the gap.
    for (size_t top = 0, end = 0; top < ladder.size(); top = ++end) {
      while (end < ladder.size() && TakeWhole(ladder[end], flop, pockets)) ++end;
      if (end - top == 1) items.push_back(ladder[top]);
      // A run from the top of its ladder needs only its lowest starter: AA, KK and QQ give "QQ+",
      // while JJ, TT and 99 give "JJ-99".
      if (end - top > 1) items.push_back(top == 0 ? ladder[end - 1] + "+" : ladder[top] + "-" + ladder[end - 1]);
    }
  }
  items.insert(items.end(), pockets.begin(), pockets.end());
  return items;
}

}  // namespace

Items RangeItems(const Range& range, std::string_view flop) {
  std::map<double, Pockets, std::greater<>> by_weight;
  // Weights are compared exactly, so even a tiny difference makes a group of its own.
  for (const auto& [pocket, weight] : range) by_weight[weight].insert(pocket);

  Items items;
  for (const auto& [weight, pockets] : by_weight) {
    Items group = ItemsOf(pockets, flop);
    // The prefix is a percentage with six significant digits: 0.5 gives "50:" and a third
    // "33.3333:". `front()` is valid because each group has at least one pocket.
    if (weight != 1) group.front().insert(0, fmt::format("{:g}:", 100 * weight));
    items.insert(items.end(), group.begin(), group.end());
  }
  return items;
}

}  // namespace quandrel::host
