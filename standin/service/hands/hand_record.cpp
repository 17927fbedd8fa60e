/*
 * Converts a `Hand` into the history that travels with a solver key. `ToGameHistory` wraps that
 * history, which lists the players and, separately, the decisions: forced payments go to the
 * player who made them, and other actions become states with a running pot. A player's index in
 * `Hand::Players` serves as his position throughout, so the list must already be in acting order
 * with the big blind last. Sums are done in cents and become chips only as they are written out.
 */
#include "service/hands/hand_record.h"

#include <algorithm>

#include "utilities/text/number_text.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

std::optional<std::string> UnlessEmpty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

// With 100 in front, a raise to 300 gives 200 as `Chips` and 300 as `ChipsInFront`.
PlayerActionDto ToAction(const Hand::Action& action) {
  return {.PositionOnTable = action.Player,
          .Chips = ToChips(action.Paid),
          .Type = ToStringSafe(action.Move),
          .ChipsLeft = ToChips(action.Behind),
          .ChipsInFront = ToChips(action.InFront),
          .Phase = ToStringSafe(action.Phase)};
}

std::string PositionName(const Hand& hand, int player) {
  const int behind = static_cast<int>(hand.Players.size()) - 1 - player;
  if (behind == 0) return "BB";
  if (behind == 1 && hand.HasSmallBlind()) return "SB";
  const int from_button = behind - (hand.HasSmallBlind() ? 2 : 1);
  // Of seven players with a small blind, index 4 has 2 behind and is 0 from the button, thus
  // "BTN"; index 1 has 5 behind, is 3 from the button and becomes "UTG+1".
  if (from_button < 3) return std::array{"BTN", "CO", "HJ"}[from_button];
  return player == 0 ? "UTG" : "UTG+" + std::to_string(player);
}

PlayerOnHandDto ToPlayer(const Hand& hand, int index) {
  const Hand::Player& player = hand.Players[index];
  PlayerOnHandDto dto{.PositionOnTable = index,
                      .Name = player.Name,
                      .IsHero = player.IsHero,
                      .PositionName = PositionName(hand, index),
                      .SeatPosition = player.Seat,
                      .InitialChipCount = ToChips(player.Stack),
                      .Bounty = ToChips(player.Bounty),
                      .Hand = UnlessEmpty(player.Cards)};
  dto.PostActions.emplace();
  Cents paid = 0;
  for (const Hand::Action& action : hand.Actions) {
    if (action.Player != index) continue;
    paid += action.Paid;
    if (action.Move == HandMove::Fold) dto.Folded = true;
    if (IsForced(action.Move)) dto.PostActions->push_back(ToAction(action));
  }
  // Stands after the loop, which totals `paid` and sets `Folded`. A bet of 500 of which 300 came
  // back counts as 200.
  dto.Result = {ToChips(paid - player.Returned), ToChips(player.Won), player.Showed && !dto.Folded};
  return dto;
}

/// One for each decision, with the pot after it.
NullableList<HandStateDto> ToStates(const Hand& hand) {
  std::vector<std::optional<HandStateDto>> states;
  Cents pot = 0;
  for (const Hand::Action& action : hand.Actions) {
    // Forced payments are added before they are skipped: after blinds of 50 and 100, a third
    // player's raise to 300 gives the first state a pot of 450.
    pot += action.Paid;
    if (IsForced(action.Move)) continue;
    states.push_back(HandStateDto{.Phase = ToStringSafe(action.Phase),
                                  .Action = ToAction(action),
                                  .IsLast = &action == &hand.Actions.back(),
                                  .Pot = std::vector{ToChips(pot)}});
  }
  return states;
}

Cents LargestAnte(const Hand& hand) {
  Cents ante = 0;
  for (const Hand::Action& action : hand.Actions) {
    // A short stack may post less than the full ante, so the largest one stands for it; without
    // antes the result is 0.
    if (action.Move == HandMove::Ante) ante = std::max(ante, action.Paid);
  }
  return ante;
}

HandHistoryDto ToHistory(const Hand& hand) {
  HandHistoryDto history{.HandID = hand.Id,
                         .When = hand.When,
                         .TableName = UnlessEmpty(hand.Table),
                         .Blinds = {{ToChips(LargestAnte(hand)), ToChips(hand.SmallBlind), ToChips(hand.BigBlind)}},
                         .HasSmallBlind = hand.HasSmallBlind(),
                         .HandStates = ToStates(hand),
                         .Cards = hand.Board,
                         .IsPartialHistory = !hand.IsComplete,
                         .IsCashHistory = !hand.TournamentId};
  if (hand.TournamentId) history.Tourney = TourneyInfoDto{.Id = ParseInteger<int64_t>(*hand.TournamentId)};
  history.Players.emplace();
  for (int i = 0; i < std::ssize(hand.Players); ++i) history.Players->push_back(ToPlayer(hand, i));
  return history;
}

}  // namespace

GameHistoryDto ToGameHistory(const Hand& hand) {
  GameHistoryDto game{.ParseStatus = "Success", .History = ToHistory(hand), .HistoryId = hand.Id};
  // Where the text gives several players' cards from the start, the first one counts as its owner.
  const auto hero = std::ranges::find_if(hand.Players, &Hand::Player::IsHero);
  // When no player is marked as hero, neither field is set.
  if (hero != hand.Players.end()) {
    game.HeroId = hero->Name;
    game.HeroHand = hero->Cards;
  }
  return game;
}

}  // namespace quandrel
