#pragma once

#include <string_view>
#include <vector>

namespace quandrel {

/// Follows the betting before the flop, and gives each player the rule-of-thumb range of their last decision.
/// Players are numbered in the order in which they act, so the big blind is last.
class PreflopLine {
 public:
  explicit PreflopLine(int players);

  /// Also for the check of a player who has posted a blind.
  void Call(int player);
  void Raise(int player);

  /// In range notation. A player who has not acted has any two cards.
  std::string_view RangeOf(int player) const { return ranges_[player]; }

 private:
  int PlayersBehind(int player) const { return static_cast<int>(ranges_.size()) - 1 - player; }

  int raises_ = 0;
  std::vector<std::string_view> ranges_;
};

}  // namespace quandrel
