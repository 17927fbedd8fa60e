/*
 * Reads the text of hand histories line by line into `Hand` records. `SplitHands` cuts the text at
 * header lines, and `ReadHand` runs a new `HandReader` over one such piece: the header, the seats,
 * then posts and actions, which pass through `Act`. While it reads, players are numbered as their
 * seats are listed, and `stakes_` shares that numbering; at the end `PutInActingOrder` renumbers
 * players and actions. The lines are views into the caller's text, which must outlive them.
 */
#include "service/hands/hand_reader.h"

#include <algorithm>
#include <numeric>

#include <fmt/core.h>

#include "cards/cards_set.h"
#include "utilities/failure.h"
#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"
#include "utilities/text/to_string.h"

namespace quandrel {
namespace {

constexpr size_t kMaxSeats = 10;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

/// The "123" of "Hand #123:", or empty when the line starts no hand.
std::string_view HeaderId(std::string_view line) {
  const std::string_view rest = After(line, "Hand #");
  const std::string_view id = Before(rest, ": ");
  const std::string_view room = line.substr(0, line.size() - rest.size());
  // In "bob: Hand #5: nice" the text up to the number already holds a colon, so it is a player's
  // line and not a header.
  const bool is_chat = room.find_first_of("\":") != std::string_view::npos;
  return !is_chat && rest.substr(id.size()).starts_with(':') ? id : std::string_view();
}

/// The first "2024/03/01 9:04:11" of the line, in whatever zone it is written.
DateTime FindDate(std::string_view line) {
  const std::vector<std::string_view> words = Split(line, " []");
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    // Tries each pair of neighbouring words until one parses. The padding turns "9:04:11" into
    // "09:04:11".
    std::string text = fmt::format("{}T{:0>8}", words[i], words[i + 1]);
    std::ranges::replace(text, '/', '-');
    if (const auto date = DateTime::TryParse(text)) return *date;
  }
  return {};
}

/// The cards in the last brackets of the text: "AhKd" for "[Ah Kd]".
std::string LastCards(std::string_view text) {
  const size_t open = text.rfind('[');
  std::string cards(open == std::string_view::npos ? "" : Before(text.substr(open + 1), "]"));
  std::erase(cards, ' ');
  return cards;
}

// The set drops repeats, so "AhAh2c" counts two cards where a flop needs three. A turn without its
// flop fails as well, with one card instead of four.
bool IsBoardOf(Phase phase, std::string_view text) {
  CardsSet cards;
  for (size_t i = 0; i < text.size(); i += 2) cards |= CardsSet::FromCard(Card::TryParse(text.substr(i, 2)));
  return cards.Count() == CommunityCardsCount(phase) && std::ssize(text) == 2 * cards.Count();
}

/// The first words of an action, and the move they stand for. A longer wording precedes its own beginning.
constexpr std::pair<std::string_view, HandMove> kWordings[] = {
    {"posts the ante", HandMove::Ante},
    {"posts ante", HandMove::Ante},
    {"posts small blind", HandMove::SmallBlind},
    {"posts big blind", HandMove::BigBlind},
    {"posts straddle", HandMove::Post},
    {"straddle", HandMove::Post},
    {"posts", HandMove::Post},
    {"folds", HandMove::Fold},
    {"checks", HandMove::Check},
    {"calls", HandMove::Call},
    {"bets", HandMove::Bet},
    {"raises", HandMove::Raise},
};

class HandReader {
 public:
  // Moves the hand out, hence a reader serves for one hand only. `lines` must hold at least the
  // header.
  Hand Read(const HandLines& lines) && {
    ReadHeader(lines.front());
    for (size_t i = 1; i < lines.size() && !lines[i].starts_with("*** SUMMARY"); ++i) ReadLine(line_ = lines[i]);
    if (hand_.ButtonSeat == 0) throw ArgumentException("it does not say which seat is the button");
    // Must come last: it renumbers the players but not `stakes_`, which `Act` indexes by the old
    // numbers.
    PutInActingOrder();
    return std::move(hand_);
  }

 private:
  /// What a player has put in so far.
  struct Stake {
    Cents Total = 0;
    Cents InFront = 0;
  };

  void ReadHeader(std::string_view line) {
    const std::string lower = ToLower(line);
    // The last test is needed because "6+ hold'em" also contains "hold'em".
    if (!Contains(lower, "hold'em") || !Contains(lower, "no limit") || Contains(lower, "6+ hold'em")) {
      throw ArgumentException("it is not no-limit hold'em");
    }
    hand_.Id = HeaderId(line);
    if (Contains(line, "Tournament #")) hand_.TournamentId = Before(After(line, "Tournament #"), ", ");
    hand_.When = FindDate(line);
    for (const std::string_view part : Split(line, "(")) ReadStakes(part);
  }

  /// "50/100) - ...". The header knows the level even when a blind is missing or short.
  void ReadStakes(std::string_view text) {
    const auto small = LeadingAmount(text);
    const auto big = LeadingAmount(After(Before(text, " )"), "/"));
    if (!small || !big) return;
    hand_.SmallBlind = *small;
    hand_.BigBlind = *big;
  }

  /// Lines that mean nothing to the hand, such as chat, fall through.
  void ReadLine(std::string_view line) {
    // The order of the tests matters: a line that starts with a known player's name and a colon is
    // his, whatever else it looks like.
    if (const auto player = PlayerAt(line, ": ")) return ReadPlayerLine(*player, Rest(line, *player, ": "));
    if (const auto player = PlayerAt(line, " collected ")) return Collect(*player, Rest(line, *player, " collected "));
    if (line.starts_with("*** ")) return ReadStreet(line);
    if (line.starts_with("Dealt to ")) return ReadHoleCards(After(line, "Dealt to "));
    if (line.starts_with("Uncalled bet (")) return ReadReturnedBet(line);
    // From the first post on the players are fixed, so a later line cannot add a seat or move the
    // button.
    if (!hand_.Actions.empty()) return;
    if (line.starts_with("Table ")) return ReadTable(line);
    if (line.starts_with("Seat ")) return ReadSeat(line);
  }

  /// "Table 'Maple' 6-max Seat #3 is the button"
  void ReadTable(std::string_view line) {
    const std::string_view name = After(line, "'");
    hand_.Table = name.substr(0, name.rfind('\''));
    hand_.ButtonSeat = ParseInteger<int>(Before(After(line, "Seat #"), " ")).value_or(0);
  }

  /// "Seat 1: name (1500 in chips, $5 bounty)"
  void ReadSeat(std::string_view line) {
    const std::string_view rest = After(line, ": ");
    // Searches back from " in chips", as a name may hold brackets itself: "Al (x) (1500 in chips)"
    // gives the name "Al (x)".
    const size_t open = rest.rfind(" (", rest.rfind(" in chips"));
    const auto seat = ParseInteger<int>(Before(After(line, "Seat "), ":"));
    if (!seat || open == std::string_view::npos) RefuseLine("cannot be read");
    if (hand_.Players.size() == kMaxSeats) RefuseLine("is one seat too many");
    const std::string_view chips = rest.substr(open + 2);
    hand_.Players.push_back({.Seat = *seat,
                             .Name = std::string(rest.substr(0, open)),
                             .Stack = Amount(chips),
                             .Bounty = Contains(chips, "bounty") ? Amount(After(chips, ", ")) : 0});
    stakes_.emplace_back();
  }

  /// "*** TURN *** [Ah Kd 2c] [7s]". Of a board that is dealt twice, the first one counts.
  void ReadStreet(std::string_view line) {
    const std::string_view title = Trim(Before(After(line, "*** "), "*"));
    for (const Phase phase : kPostflopPhases) {
      const std::string name = ToStringSafe(phase);
      // "FIRST TURN" and "TURN" both match the turn, whereas "SECOND TURN" matches nothing and is
      // ignored.
      if (!EqualsIgnoreCase(title, name) && !EqualsIgnoreCase(title, "first " + name)) continue;
      hand_.Board += LastCards(line);
      if (!IsBoardOf(phase, hand_.Board)) RefuseLine("gives no possible board");
      phase_ = phase;
      // Bets start afresh on each street, while `Total` runs on for the whole hand.
      for (Stake& stake : stakes_) stake.InFront = 0;
    }
  }

  /// "name [Ah Kd]"
  void ReadHoleCards(std::string_view text) {
    const auto player = PlayerAt(text, " [");
    if (!player) return;
    hand_.Players[*player].Cards = LastCards(text);
    hand_.Players[*player].IsHero = true;
  }

  /// "Uncalled bet (300) returned to name"
  void ReadReturnedBet(std::string_view line) {
    if (const auto player = PlayerAt(After(line, "returned to "), "")) {
      // Kept apart from the actions, whose amounts stay as paid; `ToPlayer` takes it off in the
      // player's result.
      hand_.Players[*player].Returned += Amount(After(line, "("));
    }
  }

  void Collect(int player, std::string_view amount) {
    hand_.Players[player].Won += Amount(amount);
    hand_.IsComplete = true;
  }

  void ReadPlayerLine(int player, std::string_view text) {
    if (text.starts_with("shows [")) {
      hand_.Players[player].Cards = LastCards(text);
      hand_.Players[player].Showed = true;
    } else if (const std::string_view both = After(text, "posts small & big blinds"); !both.empty()) {
      // The big blind plays; the small one is dead money.
      const Cents live = std::min(Amount(both), hand_.BigBlind);
      // With a big blind of 100 and 150 posted, 100 is live and 50 is dead. The "posts" of
      // `kWordings` would take all 150 as live, so this wording has to be caught before the table
      // is searched.
      Act(player, HandMove::DeadPost, Amount(both) - live);
      Act(player, HandMove::Post, live);
    } else {
      // The first entry that fits wins, so the order of the table counts; a text that fits none is
      // ignored.
      const auto* wording = std::ranges::find_if(kWordings, [&](const auto& w) { return text.starts_with(w.first); });
      if (wording != std::end(kWordings)) ReadMove(player, wording->second, After(text, wording->first));
    }
  }

  void ReadMove(int player, HandMove move, std::string_view rest) {
    if (move == HandMove::Fold || move == HandMove::Check) return Act(player, move, 0);
    // The total after " to " is what counts: with 100 in front, "raises 200 to 300" pays 300 - 100
    // = 200.
    if (move == HandMove::Raise) return Act(player, move, Amount(After(rest, " to ")) - stakes_[player].InFront);
    // A blind after the big one tells no position: it is paid by somebody who joins the table.
    if (move == HandMove::SmallBlind && FirstOf(HandMove::BigBlind)) move = HandMove::DeadPost;
    // Leaves a single `BigBlind` among the actions, which `PutInActingOrder` takes as its anchor.
    if (move == HandMove::BigBlind && FirstOf(HandMove::BigBlind)) move = HandMove::Post;
    Act(player, move, Amount(rest));
  }

  void Act(int player, HandMove move, Cents paid) {
    Stake& stake = stakes_[player];
    stake.Total += paid;
    // Antes and dead blinds leave the stack but do not count towards the bet to be matched.
    if (move != HandMove::Ante && move != HandMove::DeadPost) stake.InFront += paid;
    const Cents behind = hand_.Players[player].Stack - stake.Total;
    // A raise to less than the player already has in front gives a negative `paid`.
    if (paid < 0 || behind < 0) RefuseLine("does not fit the player's chips");
    hand_.Actions.push_back({player, phase_, move, paid, stake.InFront, behind});
  }

  /// Drops those who were not dealt in, and starts behind the big blind.
  void PutInActingOrder() {
    const Hand::Action* big_blind = FirstOf(HandMove::BigBlind);
    if (!big_blind) throw ArgumentException("nobody posts a big blind");
    if (hand_.BigBlind == 0) hand_.BigBlind = big_blind->Paid;

    std::vector<int> order(hand_.Players.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, {}, [&](int player) { return hand_.Players[player].Seat; });
    std::erase_if(order,
                  [&](int player) { return std::ranges::count(hand_.Actions, player, &Hand::Action::Player) == 0; });
    // Seats 1, 3, 5 and 8 with the big blind on 3 become 5, 8, 1, 3. This relies on
    // `big_blind->Player` still being an old number, as those in `order` are; the actions are
    // renumbered only below.
    std::ranges::rotate(order, std::ranges::find(order, big_blind->Player) + 1);

    std::vector<Hand::Player> players;
    for (const int player : order) players.push_back(std::move(hand_.Players[player]));
    hand_.Players = std::move(players);
    for (Hand::Action& action : hand_.Actions) {
      // The player is sure to be in `order`, because only players without actions were erased.
      action.Player = static_cast<int>(std::ranges::find(order, action.Player) - order.begin());
    }
  }

  /// The player whose name and then `separator` start the text. The longest name wins: one may begin another.
  std::optional<int> PlayerAt(std::string_view text, std::string_view separator) const {
    std::optional<int> found;
    for (int i = 0; i < std::ssize(hand_.Players); ++i) {
      const std::string& name = hand_.Players[i].Name;
      if (!text.starts_with(name) || !text.substr(name.size()).starts_with(separator)) continue;
      // With players "Al" and "Al: B", the line "Al: B: folds" fits both names, and the longer one
      // is taken.
      if (!found || name.size() > hand_.Players[*found].Name.size()) found = i;
    }
    return found;
  }

  // Counts on `PlayerAt` having matched the same player and separator at the start of the line.
  std::string_view Rest(std::string_view line, int player, std::string_view separator) const {
    return line.substr(hand_.Players[player].Name.size() + separator.size());
  }

  const Hand::Action* FirstOf(HandMove move) const {
    const auto found = std::ranges::find(hand_.Actions, move, &Hand::Action::Move);
    return found == hand_.Actions.end() ? nullptr : &*found;
  }

  Cents Amount(std::string_view text) const {
    const std::optional<Cents> amount = LeadingAmount(text);
    if (!amount) RefuseLine("has no readable amount");
    return *amount;
  }

  [[noreturn]] void RefuseLine(std::string_view fault) const {
    throw ArgumentException(fmt::format("the line \"{}\" {}", line_, fault));
  }

  Hand hand_;
  std::vector<Stake> stakes_;  ///< By player.
  Phase phase_ = Phase::Preflop;
  std::string_view line_;
};

}  // namespace

std::vector<HandLines> SplitHands(std::string_view text) {
  std::vector<HandLines> hands;
  for (const std::string_view line : NonBlankLines(text)) {
    // A header opens a new hand, so each hand has at least that line and `lines.front()` is valid
    // later.
    if (!HeaderId(line).empty()) hands.emplace_back();
    if (!hands.empty()) hands.back().push_back(line);
  }
  return hands;
}

std::string_view HandIdOf(const HandLines& lines) { return HeaderId(lines.front()); }

Hand ReadHand(const HandLines& lines) { return HandReader().Read(lines); }

}  // namespace quandrel
