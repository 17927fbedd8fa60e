/*
 * Counts the raises so far and overwrites a player's entry at each action, so someone who limps
 * and then calls a raise moves from `kLimp` to `kCall`. The entries are views of the constants
 * below, so nothing is copied or freed.
 */
#include "service/hands/preflop_line.h"

namespace quandrel {
namespace {

// Rules of thumb for stacks of about 100 big blinds, not the result of any calculation.
constexpr std::string_view kAnyTwo = "22+,A2+,K2+,Q2+,J2+,T2+,92+,82+,72+,62+,52+,42+,32";
constexpr std::string_view kCheck = "88-22,A2-A9,K2-KJ,Q2+,J2+,T2+,92+,82+,72+,62+,52+,42+,32";
constexpr std::string_view kLimp =
    "99-22,A2s-ATs,K2s-KJs,Q5s+,J7s+,T7s+,96s+,86s+,75s+,64s+,54s,A2o-ATo,K9o-KJo,Q9o+,J9o+,T9o,98o";
constexpr std::string_view kEarlyOpen = "55+,A2s+,K9s+,QTs+,JTs,T9s,98s,ATo+,KJo+";
constexpr std::string_view kLateOpen = "22+,A2s+,K4s+,Q6s+,J7s+,T7s+,96s+,86s+,75s+,65s,54s,A5o+,K9o+,Q9o+,J9o+,T9o";
constexpr std::string_view kCall = "JJ-22,A9s-AQs,A5s,KTs+,QTs+,JTs,T9s,98s,87s,76s,AQo,KQo";
constexpr std::string_view kBigBlindCall =
    "TT-22,A2s-AJs,K2s+,Q4s+,J6s+,T6s+,96s+,85s+,74s+,64s+,53s+,43s,A5o-AJo,K9o+,Q9o+,J9o+,T9o,98o";
constexpr std::string_view kThreeBet = "99+,ATs+,A4s,A5s,KTs+,QJs,JTs,76s,AQo+,KQo";
constexpr std::string_view kThreeBetCall = "JJ-55,ATs-AQs,KTs+,QTs+,JTs,T9s,98s,87s,AQo";
constexpr std::string_view kFourBet = "QQ+,AKs,A5s,AKo";
constexpr std::string_view kFourBetCall = "QQ-TT,AJs+,KQs,AKo";

/// The cutoff has the button and the two blinds behind.
constexpr int kBehindCutoff = 3;

}  // namespace

// `Call` and `Raise` index this vector directly, so `player` must lie from 0 to `players` - 1.
PreflopLine::PreflopLine(int players) : ranges_(players, kAnyTwo) {}

void PreflopLine::Call(int player) {
  const bool is_big_blind = PlayersBehind(player) == 0;
  if (raises_ == 0) {
    ranges_[player] = is_big_blind ? kCheck : kLimp;
  } else if (raises_ == 1) {
    ranges_[player] = is_big_blind ? kBigBlindCall : kCall;
  } else {
    ranges_[player] = raises_ == 2 ? kThreeBetCall : kFourBetCall;
  }
}

void PreflopLine::Raise(int player) {
  // Counted before the range is chosen, so the first raise is an open and later calls face it.
  if (++raises_ == 1) {
    // With six players, player 2 has 5 - 2 = 3 behind and opens late; player 1 has 4 and opens
    // early.
    ranges_[player] = PlayersBehind(player) <= kBehindCutoff ? kLateOpen : kEarlyOpen;
  } else {
    ranges_[player] = raises_ == 2 ? kThreeBet : kFourBet;
  }
}

}  // namespace quandrel
