/*
 * Works out what a player's strategy earns and what the best answer to the opponent earns, by
 * recursion over the tree and each card still in the deck. Play takes both players' reach at the
 * node, and Walk hands each node to Choose, Follow, Deal or Settle. Only the opponent's reach
 * travels down, so a result holds, for each of the hero's pockets, a sum over opposing pockets
 * already weighted by their reach. The hero's own reach and the division by the total weight come
 * in at the very end, in Play.
 */
#include "solver/naive_best_response.h"

#include <algorithm>
#include <limits>

#include "cards/hand_evaluator.h"
#include "static/street/street_locator.h"

namespace quandrel {
namespace {

/// One number for each pocket of a range.
using Vector = std::vector<double>;

class Referee {
 public:
  Referee(const ISolverAccessor& accessor, Owner hero, IsLocked is_locked)
      : accessor_(accessor),
        static_(*accessor.Static()),
        hero_(hero),
        villain_(Opponent(hero)),
        is_locked_(std::move(is_locked)) {
    // A pocket's place in these lists is its index in each Vector below. Pockets of zero weight
    // are dropped here, which keeps the pair loops short.
    for (const Owner owner : kOwners) {
      for (const Pocket pocket : Deck::Pockets) {
        if (static_.Work()->Range()[owner][pocket] > 0) pockets_[owner].push_back(pocket);
      }
    }
  }

  // The walked values already contain the opponent's reach, so they are multiplied by the hero's
  // alone, while the weight needs both. If no two pockets can meet, the weight is 0 and the
  // averages come out as 0 / 0, NaN.
  NaiveResult Play(const StructureNode& node, Runouts runouts) const {
    const Vector own = ReachAt(node, runouts, hero_), opposing = ReachAt(node, runouts, villain_);
    const Values values = Walk(node, runouts, opposing);
    double weight = 0, current = 0, best = 0;
    for (size_t i = 0; i < own.size(); ++i) {
      for (size_t j = 0; j < opposing.size(); ++j) weight += CanMeet(i, j, runouts) ? own[i] * opposing[j] : 0;
      current += own[i] * values.Current[i];
      best += own[i] * values.Best[i];
    }
    return {current / weight, best / weight, weight};
  }

 private:
  struct Values {
    Vector Current, Best;
  };

  Values Zeros() const { return {Vector(pockets_[hero_].size()), Vector(pockets_[hero_].size())}; }
  CardsSet Board(Runouts runouts) const { return static_.Work()->Flop() | runouts.ToCardsSet(); }

  bool CanMeet(size_t own, size_t opposing, Runouts runouts) const {
    const Pocket a = pockets_[hero_][own], b = pockets_[villain_][opposing];
    return a.Compatible(b) && Board(runouts).Compatible(a.Cards() | b.Cards());
  }

  /// By action; 0 for a pocket that the board rules out.
  std::vector<Vector> StrategyAt(const StructureNode& node, Runouts runouts) const {
    // Strategies are stored for the street that Locate finds, which may have other suits than the
    // runouts asked for, so each pocket goes through the mapper before it is looked up.
    const auto [solved, mapper] = static_.Locate(runouts);
    const StreetPockets& listed = static_.Streets().Find(solved)->Pockets(*node.Meta.Owner);
    const LocalRanges ranges = accessor_.GetStrategy(node.Meta, solved).value();
    std::vector<Vector> strategy(node.Children.size());
    for (const Pocket pocket : pockets_[*node.Meta.Owner]) {
      const int position = listed.IndexOf(mapper.Map(pocket));
      for (size_t a = 0; a < strategy.size(); ++a) strategy[a].push_back(position < 0 ? 0 : ranges.Rows[a][position]);
    }
    return strategy;
  }

  // Starts from the range and multiplies in the owner's own actions on the way to the node: a
  // weight of 0.5 after actions played 0.4 and 0.5 of the time leaves 0.1.
  Vector ReachAt(const StructureNode& node, Runouts runouts, Owner owner) const {
    Vector reach;
    for (const Pocket pocket : pockets_[owner]) reach.push_back(static_.Work()->Range()[owner][pocket]);
    for (const auto [parent, action] : node.Ancestors()) {
      if (!parent->IsOwnedBy(owner)) continue;
      // An earlier decision was made with fewer cards on the board, so its strategy is read for
      // the runouts of its own phase.
      const Vector row = StrategyAt(*parent, runouts.ForPhase(parent->Meta.Phase))[action];
      std::ranges::transform(reach, row, reach.begin(), std::multiplies());
    }
    return reach;
  }

  Values Walk(const StructureNode& node, Runouts runouts, const Vector& reach) const {
    if (node.Meta.Owner) return node.IsOwnedBy(hero_) ? Choose(node, runouts, reach) : Follow(node, runouts, reach);
    if (node.Meta.Type == StructureType::Draw) return Deal(*node.Children[0], runouts, reach);
    // An all-in before the river still lacks cards. Dealing passes the same node on, so it comes
    // back here with one card more until the river is there.
    if (node.Meta.Type == StructureType::Confrontation && !runouts.River) return Deal(node, runouts, reach);
    return Settle(node, runouts, reach);
  }

  // The hero's choice leaves the opponent's reach as it is. With two actions whose best values are
  // 4 and 10, played 0.75 and 0.25, a free pocket gets 10 and a locked one 0.75 * 4 + 0.25 * 10 =
  // 5.5, since it keeps its mix here but still plays its best further down.
  Values Choose(const StructureNode& node, Runouts runouts, const Vector& reach) const {
    const std::vector<Vector> strategy = StrategyAt(node, runouts);
    Values values = Zeros();
    // Values can be negative, so a maximum that started at 0 would hide that a pocket loses with
    // each action.
    std::ranges::fill(values.Best, std::numeric_limits<double>::lowest());
    Vector locked_best(values.Best.size());
    for (size_t action = 0; action < strategy.size(); ++action) {
      const Values child = Walk(*node.Children[action], runouts, reach);
      for (size_t i = 0; i < values.Best.size(); ++i) {
        values.Current[i] += strategy[action][i] * child.Current[i];
        values.Best[i] = std::max(values.Best[i], child.Best[i]);
        locked_best[i] += strategy[action][i] * child.Best[i];
      }
    }
    // An empty function counts as false and ends the loop at once; calling it would throw.
    for (size_t i = 0; is_locked_ && i < values.Best.size(); ++i) {
      if (is_locked_(node.Meta, pockets_[hero_][i])) values.Best[i] = locked_best[i];
    }
    return values;
  }

  // The opponent's mix goes into the reach handed down, so the children's values are simply added
  // up: a reach of 0.5 and an action played 0.4 of the time give 0.2. Weighting the sum as well
  // would count the strategy twice.
  Values Follow(const StructureNode& node, Runouts runouts, const Vector& reach) const {
    Values values = Zeros();
    for (size_t action = 0; Vector & row : StrategyAt(node, runouts)) {
      std::ranges::transform(row, reach, row.begin(), std::multiplies());
      Add(values, Walk(*node.Children[action++], runouts, row), 1);
    }
    return values;
  }

  Values Deal(const StructureNode& next, Runouts runouts, const Vector& reach) const {
    const CardsSet deck = CardsSet::Full - Board(runouts);
    Values values = Zeros();
    // Two pockets that meet hold four cards, so on a flop 49 cards are unseen but only 45 can come
    // for that pair. The loop also deals the cards they hold, and those add nothing for the pair
    // because CanMeet drops it in Settle.
    for (const Card card : deck) Add(values, Walk(next, runouts.Append(card), reach), 1.0 / (deck.Count() - 4));
    return values;
  }

  Values Settle(const StructureNode& leaf, Runouts runouts, const Vector& reach) const {
    const SolverTask& task = static_.Work()->Task();
    // Only bets made since the root count as the hero's cost. What lay in the pot before is there
    // to be won.
    const Pair<double> bets = MakePair([&](Owner o) { return leaf.Meta.Bets[o] - static_.Tree().Root().Meta.Bets[o]; });
    const double flop_pot = 2 * task.PreflopBet + task.DeadPot, pot = flop_pot + bets.IP + bets.OOP;
    // An uncalled part of a bet goes back without rake. With 20 on the flop and bets of 10 and 30,
    // the pot is 60 but only 40 is raked.
    const double rake = RakeOf(flop_pot + 2 * std::min(bets.IP, bets.OOP));
    const Pair<std::vector<HandValue>> hands = MakePair([&](Owner owner) { return Hands(owner, runouts); });
    Vector values(pockets_[hero_].size());
    for (size_t i = 0; i < values.size(); ++i) {
      for (size_t j = 0; j < reach.size(); ++j) {
        if (!CanMeet(i, j, runouts)) continue;
        // With a pot of 50, no rake and 15 bet by the hero, a win is worth 35, a tie 10 and a loss
        // -15.
        values[i] += reach[j] * (Share(leaf, hands[hero_][i], hands[villain_][j]) * (pot - rake) - bets[hero_]);
      }
    }
    // No decision is left at a leaf, so both values start out equal.
    return {values, values};
  }

  /// The house takes its share of what both have put in, and the winner pays it.
  double RakeOf(double matched_pot) const {
    const Rake rake = static_.Work()->Task().Rake.value_or(Rake{});
    // Without a cap the infinity lets the percentage stand; 5% of 100 with a cap of 3 takes 3.
    return std::min(rake.Amount * matched_pot, rake.Cap.value_or(std::numeric_limits<double>::infinity()));
  }

  // Also evaluates pockets that collide with the board. Their values go unused, since Settle skips
  // such pairs before it reads them.
  std::vector<HandValue> Hands(Owner owner, Runouts runouts) const {
    std::vector<HandValue> hands;
    for (const Pocket pocket : pockets_[owner])
      hands.push_back(HandEvaluator::Evaluate(Board(runouts) | pocket.Cards()));
    return hands;
  }

  // At a Static leaf the parent's owner has given up the pot, so the hands are not compared, which
  // matters when the board is still incomplete.
  double Share(const StructureNode& leaf, HandValue own, HandValue opposing) const {
    if (leaf.Meta.Type == StructureType::Static) return leaf.Parent->IsOwnedBy(hero_) ? 0 : 1;
    return own == opposing ? 0.5 : own > opposing;
  }

  static void Add(Values& sum, const Values& values, double factor) {
    for (size_t i = 0; i < sum.Best.size(); ++i) {
      sum.Current[i] += factor * values.Current[i];
      sum.Best[i] += factor * values.Best[i];
    }
  }

  // Both references are borrowed, so the accessor and its static data must outlive this object.
  const ISolverAccessor& accessor_;
  const CfrStatic& static_;
  Owner hero_, villain_;
  IsLocked is_locked_;
  Pair<std::vector<Pocket>> pockets_;
};

}  // namespace

NaiveResult PlayOut(const ISolverAccessor& accessor, Owner hero, std::string_view node, Runouts runouts,
                    IsLocked is_locked) {
  return Referee(accessor, hero, std::move(is_locked))
      .Play(Preconditions::NotNull(accessor.Static()->Tree().NodeByKey(node), node), runouts);
}

}  // namespace quandrel
