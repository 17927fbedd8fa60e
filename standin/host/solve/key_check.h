#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/library/library.h"

namespace quandrel::host {

/// The key's mistakes were errors, and have been written to the error stream.
struct KeyRefused {};

/// What the host finds in a key before the library sees it. Each finding is a sentence that names the item.
struct KeyFindings {
  /// What the library would pass over in silence: a member that it does not read; a range item that it does not know,
  /// and every item after it; a label that looks like a weight, which leaves the weight out; a rule's `player`,
  /// `state` or `phase` that it takes as any; a lock key that is no range, hand category or group, or a range of which
  /// the player to act holds no hand; a lock whose runout card lies on one of the flops; a lock without a node, or at
  /// one where a card is dealt or the hand is over; what it takes unchecked: a range weight outside 0 to 100 %, a
  /// threshold for bets or raises outside 0.4 to 1 or missing for a player, a negative extra pot or raise limit, an
  /// empty action, a modification that neither adds nor deletes, and a target no less than the pot or far below it;
  /// what it replaces without a word: a knockout model that it does not know, bounty places the wrong way round, a rake
  /// cap of 0, a task without rules, "stacks" beside "stacksArray", a weight of 1 % or less before an item, and a
  /// comma in a number that can separate thousands, as the library takes it.
  std::vector<std::string> Oversights;
  /// What the library refuses, and would tell in the words of its checks: a range with two labels; a flop that is not
  /// three cards; a stack below the preflop bet, or a list of stacks that is not two; a lock's strategy with more
  /// numbers than its node has actions. And what it reads as no player means: a comma in a number that cannot separate
  /// thousands, or one in the prizes, which ";" separates.
  std::vector<std::string> Refusals;
};

/// A key that is no JSON has no findings, since the library refuses it anyway. `flops` are those that the key is to be
/// solved on in place of its own, as `--flops` gives them; the locks' nodes are asked of the library where the key has
/// locks, so that the findings can name their actions.
KeyFindings CheckKey(const Library& library, const std::string& key, const std::string& flops = "");

/// The flops of a text such as "Ks7d2c,Th9h8h" or "Ks 7d 2c", as the library reads them: two letters to a card, "NO"
/// for none, in fields apart by white space, commas or semicolons, three cards to a flop.
struct FlopsReading {
  std::vector<std::string> Flops;
  /// What is wrong, as words after "has", such as "\"Kx\", which is no card". The flops end before it.
  std::optional<std::string> Fault;
};
FlopsReading ReadFlops(std::string_view text);

/// What stands at `at` of a text in place of a card, in whole characters, and how to write it: words after "has", such
/// as "\"K♦\", which is no card: write \"Kd\"".
std::string NoCard(std::string_view text, size_t at);

}  // namespace quandrel::host
