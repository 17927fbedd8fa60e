#pragma once

#include <string>

namespace quandrel {

/// The button opens and the big blind calls. Seat 5 sits out, and one name begins another.
inline const std::string kCashHand = R"(Hand #7001: Hold'em No Limit ($0.10/$0.25 USD) - 2031/03/09 8:04:11 UTC
Table 'Maple's' 6-max Seat #4 is the button
Seat 1: Ann ($31.40 in chips)
Seat 2: Ann: folds (x) ($25 in chips)
Seat 3: Cy ($18.05 in chips)
Seat 4: Di ($1,024.70 in chips)
Seat 5: Ed ($9 in chips) is sitting out
Seat 6: Flo ($22.15 in chips)
Flo: posts small blind $0.10
Ann: posts big blind $0.25
Ed: sits out
*** HOLE CARDS ***
Dealt to Di [Ah Qh]
Ann: folds (x): calls $0.25
Cy: folds
Cy said, "Hand #1: what a day"
Di: raises $0.85 to $1.10
Flo: folds
Ann: calls $0.85
Ann: folds (x): folds
*** FLOP *** [Qs 7d 2c]
Ann: checks
Di: bets $1.50
Ann: raises $3 to $4.50
Di: calls $3
*** TURN *** [Qs 7d 2c] [9h]
Ann: checks
Di: bets $8
Ann: folds
Uncalled bet ($8) returned to Di
Di collected $11 from pot
*** SUMMARY ***
Total pot $11.55 | Rake $0.55
Board [Qs 7d 2c 9h]
Seat 1: Ann (big blind) folded on the Turn
Seat 4: Di (button) collected ($11)
)";

/// The big blind pays the whole ante, three-bets and is called by the first to act. The text stops at the flop.
inline const std::string kTournamentHand =
    R"(Card Room Hand #7002: Tournament #880, $5+$5+$1 USD Hold'em No Limit - Level IV (100/200) - 2031/03/09 21:15:00
Table '880 1' 9-max Seat #2 is the button
Seat 1: Gus (4000 in chips, $5 bounty)
Seat 2: Hal (2,500 in chips, $7.50 bounty)
Seat 5: Ivy (3000 in chips, $5 bounty)
Seat 9: Jo (5500 in chips, $10 bounty)
Jo: posts the ante 200
Ivy: posts small blind 100
Jo: posts big blind 200
*** HOLE CARDS ***
Gus: raises 200 to 400
Hal: folds
Ivy: folds
Jo: raises 800 to 1200
Gus: calls 800
*** FLOP *** [Th 9h 4s]
)";

/// The button, who is the small blind, limps, and the hand is checked down.
inline const std::string kHeadsUpHand = R"(Hand #7003: No Limit Hold'em (€1/€2 EUR)
Table 'Oak' 2-max Seat #1 is the button
Seat 1: Kim (€40 in chips)
Seat 2: Lee (€60 in chips)
Kim: posts small blind €1
Lee: posts big blind €2
*** HOLE CARDS ***
Kim: calls €1
Lee: checks
*** FLOP *** [Kc Kd 3s]
Lee: checks
Kim: checks
*** TURN *** [Kc Kd 3s] [4s]
Lee: checks
Kim: checks
*** RIVER *** [Kc Kd 3s 4s] [Jd]
Lee: checks
Kim: checks
*** SHOW DOWN ***
Lee: shows [8c 3c] (two pair)
Kim: mucks hand
Lee collected €4 from pot
)";

}  // namespace quandrel
