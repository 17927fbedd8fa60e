/*
 * Reads what a solver's cache holds about one node on given runouts into a `NodeExtract`.
 * `NodeExtract::Read` rebuilds the task and its betting tree from the JSON in the cache, settles
 * which node and cards are meant, and leaves the vectors to a `NodeReader`. The caller's cards and
 * the extract are in the asked suits while the vectors are in the solved ones, so each lookup goes
 * through the suit mapper. A cache that does not fit the tree or the ranges fails a precondition.
 */
#include "service/node_info/node_extract.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "domain/json/dto.h"
#include "domain/task/dto_mapping.h"
#include "service/tree/betting_tree.h"
#include "service/tree/schema_values.h"
#include "static/street/street_meta_lite.h"
#include "static/work/solver_work.h"

namespace quandrel {
namespace {

// Marks a value that cannot be given. It compares unequal even to itself, so test for it with
// `std::isnan`.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

using Entries = google::protobuf::RepeatedPtrField<AccessorCacheEntryDto>;
using Values = std::span<const float>;

SuitMapper ReadSuitMapper(const AccessorCacheDto& cache, const SolverWork& work) {
  const SuitMapper mapper(Preconditions::LessThan(cache.suitmapper(), 1u << kSuitPairCount, "SuitMapper"));
  // With suit symmetry the mapper may swap suits only if the flop stays the same set of cards;
  // without it, no suit may change. Otherwise the vectors would be read for another board.
  Preconditions::IsTrue(work.SuitSymmetry() ? mapper.Map(work.Flop()) == work.Flop() : mapper == SuitMapper::Identity,
                        "SuitMapper is a symmetry of the task");
  return mapper;
}

// Refuses NaN, infinite and negative numbers, and hands the view back so that a read can be
// wrapped in the call. Counterfactual values do not go through here, as they may be negative.
Values RequireAmounts(Values values, std::string_view field) {
  for (const float value : values) Preconditions::NonNegative(Preconditions::Finite(value, field), field);
  return values;
}

/// A pocket's value from its counterfactual one.
double ToEv(std::optional<Values> counterfactuals, int position, double facing) {
  // A counterfactual value of 6 against a facing weight of 4 gives 1.5. A weight of zero gives no
  // value rather than a division by zero.
  return counterfactuals && facing > 0 ? (*counterfactuals)[position] / facing : kNoValue;
}

/// Reads the vectors of one node. They lie in the solved suits, in the order of the street's pocket lists.
class NodeReader {
 public:
  NodeReader(const AccessorCacheDto& cache, const SolverWork& work, const BettingTree& tree, int index, Runouts runouts)
      : cache_(cache),
        index_(index),
        node_(tree.Nodes[index]),
        code_(tree.Codes()[index]),
        board_(work.Flop() | runouts.ToCardsSet()),
        mapper_(ReadSuitMapper(cache, work)),
        solved_(runouts.Map(mapper_)),
        street_(StreetMetaLite::Create(work.Flop(), solved_.ToCardsSet(), work.Range(), work.SuitSymmetry())) {}

  NodeExtract Read() const {
    NodeExtract extract{.Code = code_, .Board = board_};
    // Must come before `AddActions`, which appends to these pockets.
    extract.Pockets = MakePair([this](Owner player) { return ReadPockets(player); });
    if (node_.Kind != NodeKind::Decision) return extract;
    extract.Actor = node_.Player;
    const auto strategy = std::ranges::find_if(cache_.strategies(), [&](const auto& item) { return Is(item, index_); });
    // A decision without a stored strategy keeps its actor but gets no probabilities or action
    // values.
    if (strategy != cache_.strategies().end()) AddActions(*strategy, extract);
    return extract;
  }

 private:
  template <class Message>
  bool Is(const Message& message, int node) const {
    if (message.nodeindex() != node || Runouts::Parse(message.runouts()) != solved_) return false;
    // Checked only for the node itself, the one whose code is held here. A different id under the
    // same index is a failure, not a mismatch to skip.
    if (node == index_) Preconditions::Equal(message.nodeid(), code_, "NodeId");
    return true;
  }

  template <class Message>
  Values ContentOf(const Message& message, Owner player, std::string_view field) const {
    // The positions index the vector without a further check, so its length must be exactly that
    // of the player's range on this street.
    Preconditions::Equal(message.content_size(), street_.RangeSize(player), std::string(field) + ".Content.Length");
    return {message.content().data(), static_cast<size_t>(message.content_size())};
  }

  std::optional<Values> Find(const Entries& entries, int node, Owner player, std::string_view field) const {
    for (const AccessorCacheEntryDto& entry : entries) {
      if (entry.owner() == OwnerValue(player) && Is(entry, node)) return ContentOf(entry, player, field);
    }
    return std::nullopt;
  }

  Values Require(const Entries& entries, Owner player, std::string_view field) const {
    const std::optional<Values> values = Find(entries, index_, player, field);
    if (!values) Preconditions::FailWith(field, "No values of ", player, " at ", code_, " on ", solved_);
    return *values;
  }

  // The pocket comes in the asked suits and is mapped before the search. Negative when the
  // street's list does not hold it.
  int PositionOf(Pocket pocket, Owner player) const { return street_.Pockets[player].IndexOf(mapper_.Map(pocket)); }

  std::vector<PocketFacts> ReadPockets(Owner player) const {
    const Values reach = RequireAmounts(Require(cache_.cumulatives(), player, "Cumulatives"), "Cumulatives");
    const Values facing = RequireAmounts(Require(cache_.weights(), player, "Weights"), "Weights");
    const Values equities = Require(cache_.equities(), player, "Equities");
    const std::optional<Values> values = Find(cache_.counterfactuals(), index_, player, "Counterfactuals");

    std::vector<PocketFacts> pockets;
    // Walks the deck rather than the vectors, so the extract is in the deck's order and in the
    // asked suits.
    for (const Pocket pocket : Deck::Pockets) {
      const int at = PositionOf(pocket, player);
      if (at >= 0) pockets.push_back({pocket, reach[at], facing[at], ToEv(values, at, facing[at]), equities[at]});
    }
    return pockets;
  }

  // An action leaves the opponent's reach as it is, so the node's own weights serve for its children.
  void AddActions(const StrategyDto& strategy, NodeExtract& extract) const {
    const Owner player = node_.Player;
    // Action i leads to child i, so the counts must agree before the children are indexed.
    extract.ActionCount = Preconditions::Equal(strategy.content_size(), std::ssize(node_.Children), "Strategies.Count");
    extract.IsLocked = strategy.islocked();
    for (int action = 0; action < extract.ActionCount; ++action) {
      const Values shares = RequireAmounts(ContentOf(strategy.content(action), player, "Strategies"), "Strategies");
      const auto values = Find(cache_.counterfactuals(), node_.Children[action], player, "Counterfactuals");
      for (PocketFacts& facts : extract.Pockets[player]) {
        // Not negative here: `ReadPockets` kept only pockets that have a position.
        const int at = PositionOf(facts.Pocket, player);
        facts.Probabilities.push_back(shares[at]);
        facts.ActionEvs.push_back(ToEv(values, at, facts.Facing));
      }
    }
  }

  // Members are initialized in this order: `solved_` needs `mapper_`, and `street_` needs
  // `solved_`. The two references belong to the caller, so the reader must not outlive the cache
  // or the tree.
  const AccessorCacheDto& cache_;
  int index_;
  const BettingNode& node_;
  std::string code_;
  CardsSet board_;
  SuitMapper mapper_;
  Runouts solved_;
  StreetMetaLite street_;
};

}  // namespace

NodeExtract NodeExtract::Read(const AccessorCacheDto& cache, int node_index, Runouts runouts,
                              const QuandrelSettings& settings) {
  const SolverTask task =
      ToSolverTask(Preconditions::NotNull(FromJsonText<SolverTaskDto>(cache.taskjson()), "TaskJson"));
  const auto work = SolverWork::CreateDefault(task, std::nullopt, settings)->ApplySuitSymmetry(cache.withsymmetry());
  const BettingTree tree = BettingTree::Build(task, settings);

  int index = Preconditions::InRange(node_index, 0, std::ssize(tree.Nodes) - 1, "nodeIndex");
  const BettingNode& asked = tree.Nodes[index];
  // A draw node asked for with cards beyond its street means the node after the draw. The first
  // child is enough, since the runouts say which cards came.
  if (asked.Kind == NodeKind::Draw && runouts.Phase() > asked.Phase) index = asked.Children.front();

  const std::optional<Runouts> cut = runouts.TryGetForPhase(tree.Nodes[index].Phase);
  // A repeated card shrinks the union: a turn card that is already on the flop leaves 3 cards
  // instead of 3 + 1. `cut` is tested first, as it may be empty.
  Preconditions::IsTrue(cut && (work->Flop() | cut->ToCardsSet()).Count() == work->Flop().Count() + cut->Count(),
                        "runouts leads to the node's street, with no card of the flop and none twice");
  return NodeReader(cache, *work, tree, index, *cut).Read();
}

}  // namespace quandrel
