/*
 * Checks the tree and the solver programs built from a task, first by calling the builders
 * directly and then through the service's routes. The direct tests compare node counts, pockets,
 * EVs, ranges and leaf order with the structure tree that `BuilderOf` gives. `OnePocketGame` then
 * works out one value twice: `RunStreet` carries the villain's reach down street by street and
 * brings the hero's values back up, while `ByWalking` recurses over the tree. A slot, sign or
 * order that is wrong in the programs shows as a difference between the two.
 */
#include "service/tree/tree_operations.h"

#include <cmath>
#include <map>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "Proto/Domain.pb.h"
#include "service_fixture.h"
#include "support/spots.h"
#include "support/throws.h"
#include "tree_fixture.h"

namespace quandrel {
namespace {

using testing::ElementsAre;

// Passes the task as a span of one and takes its only builder. The result is a temporary at the
// call, so a caller must copy a part such as `structuretree()`; a reference to it would dangle.
CfrStaticBuilderDto BuilderOf(const SolverTask& task) {
  return GetStaticBuilders({&task, 1}, QuandrelSettings()).cfrstaticbuilder(0);
}

// `decltype(auto)` keeps the accessor's reference, so nothing is copied and `pair` must outlive
// the result.
template <class PairMessage>
decltype(auto) Side(const PairMessage& pair, OwnerDto player) {
  return player == IP ? pair.ip() : pair.oop();
}

TEST(TreeOperationsTest, CountsTheNodesAndPocketsOfEverySpot) {
  std::vector<Spot> spots = ReferenceSpots();
  std::ranges::copy(BenchmarkSpots(), std::back_inserter(spots));
  // Guards the loop below, which would pass without checking anything if the lists came back
  // empty.
  ASSERT_EQ(spots.size(), 11);
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.Name);
    const CfrStaticBuilderDto builder = BuilderOf(spot.Task());
    std::map<StructureTypeDto, int> counts;
    for (const StructureNodeDto& node : builder.structuretree().nodes()) ++counts[node.type()];
    EXPECT_EQ(counts[Range], spot.Expected.DecisionNodes);
    EXPECT_EQ(counts[Static] + counts[Confrontation], spot.Expected.Leaves);
    EXPECT_EQ(builder.pocketsdecoder().pockets().oop_size(), spot.Expected.OopPockets);
    EXPECT_EQ(builder.pocketsdecoder().pockets().ip_size(), spot.Expected.IpPockets);
  }
}

TEST(TreeOperationsTest, ListsThePlayablePocketsWeakestFirst) {
  // OOP holds the ace of spades in every hand, so IP cannot.
  const auto decoder = BuilderOf(TaskWith(R"("oopRange": "AsAh,As2s", "ipRange": "99,AKs,8h8c")")).pocketsdecoder();
  // The flop is 9s7d4c, so 99 keeps the three pairs without the 9s, and AKs loses AsKs to OOP's
  // ace. Ace-high comes first, then the eights, then the sets of nines.
  EXPECT_THAT(decoder.pockets().ip(), ElementsAre("AcKc", "AdKd", "AhKh", "8c8h", "9c9d", "9c9h", "9d9h"));
  EXPECT_THAT(decoder.pockets().oop(), ElementsAre("As2s", "AhAs"));
  ASSERT_EQ(decoder.startersmapping().ip_size(), 3);
  EXPECT_EQ(decoder.startersmapping().ip(1).name(), "99");
  // Indices are positions in the pocket list above, where the nines stand at 4 to 6.
  EXPECT_THAT(decoder.startersmapping().ip(1).pocketindices(), ElementsAre(4, 5, 6));

  // The flop's 9s blocks the only hand, which leaves IP with no pocket.
  EXPECT_THAT([] { BuilderOf(TaskWith(R"("ipRange": "9s9h")")); }, FailsWith<Failure>("IP's range"));
  EXPECT_THAT([] { BuilderOf(TaskWith(R"("flop": "9s9s4c")")); }, FailsWith<Failure>("Flop"));
}

TEST(TreeOperationsTest, CountsEvsFromGivingUp) {
  const auto builder = BuilderOf(TaskWith(R"("stacksArray": [540, 1040], "rules": [{"actions": ["50%"]}])"));
  const auto pair = [](const auto& values) { return std::pair<double, double>(values.ip(), values.oop()); };
  // What is behind plus half the pot: 540 - 40 + 50 = 550 for IP, and 1040 - 40 + 50 = 1050 for
  // OOP.
  EXPECT_EQ(pair(builder.evsbase()), std::pair(550.0, 1050.0));
  EXPECT_EQ(pair(builder.evspre()), std::pair(540.0, 1040.0));
  EXPECT_EQ(pair(builder.evswin()), std::pair(100.0, 100.0));
  EXPECT_EQ(builder.exploitabilityscale(), 100);

  const auto& nodes = builder.structuretree().nodes();
  const auto node = std::ranges::find(nodes, "F:50b:c:T:c:100b", [](const auto& n) { return n.code(); });
  // IP's total comes first. Both put in 50 on the flop, which makes the pot 200, and IP then bets
  // half of that on the turn: 50 + 100 = 150.
  EXPECT_THAT(node->bets(), ElementsAre(150, 50));
  EXPECT_EQ(node->createdwith(), "50%");
  // Giving up costs half the starting pot and one's own bets: 50 + 150 = 200 for IP, 50 + 50 = 100
  // for OOP.
  EXPECT_EQ(pair(builder.structureevs().ip(node->index())), std::pair(-200.0, -100.0));
  EXPECT_EQ(pair(builder.structureevs().oop(node->index())), std::pair(-200.0, -100.0));
}

TEST(TreeOperationsTest, ARangeLastsUntilItsPlayerActsOrTheStreetEnds) {
  const StructureTreeDto tree = BuilderOf(ReferenceSpot("rainbow").Task()).structuretree();
  for (const OwnerDto player : {IP, OOP}) {
    const RangeTreeDto& ranges = Side(tree.rangetries(), player);
    std::map<int, int> range_of;
    for (const RangeNodeDto& range : ranges.nodes()) {
      EXPECT_TRUE(std::ranges::is_sorted(range.metas()));
      // A failed `emplace` means that two ranges claim the node. The lookups with `at` below throw
      // for a node that no range claims.
      for (const int node : range.metas()) EXPECT_TRUE(range_of.emplace(node, range.index()).second);
    }
    for (const StructureNodeDto& node : tree.nodes()) {
      const bool splits = node.type() == Draw || (node.has_owner() && node.owner() == player);
      const int range = range_of.at(node.index());
      for (const int child : node.children()) {
        EXPECT_EQ(range_of.at(child) != range, splits);
        // The count must be 1 where the range splits and 0 where it goes on. Indexing `nodes` by
        // `range` needs each range's index to be its position.
        EXPECT_EQ(std::ranges::count(ranges.nodes(range).children(), range_of.at(child)), splits);
      }
    }
  }
}

TEST(TreeOperationsTest, LeavesAreListedAndEvaluatedInNodeOrder) {
  const SolverTask task = ReferenceSpot("rainbow").Task();
  const StructureTreeDto tree = BuilderOf(task).structuretree();
  const CfrStaticDto programs = GetStatic(task, QuandrelSettings());
  for (const StreetCalculatorBuilderDto& street : programs.calculatorbuilder().builders()) {
    const StreetContainerDto& values = street.storage().counterfactualcontainer();
    std::map<int, int> slot_of;
    for (const EntryDto& entry : values.storage()) slot_of[entry.key()] = entry.value();
    std::map<StructureTypeDto, std::vector<int>> slots;
    for (const StructureNodeDto& node : tree.nodes()) {
      // Nodes are visited in tree order, so each list holds the slots in the order that the
      // programs must follow.
      if (node.phase() == street.phase()) slots[node.type()].push_back(slot_of.at(node.index()));
    }
    const auto targets = [](const EvaluateLeavesBuilderDtoOperationDto& operation) {
      std::vector<int> all;
      for (const ConfrontationMetaDto& leaf : operation.instructionsbasic()) all.push_back(leaf.target());
      return all;
    };
    EXPECT_THAT(values.staticset(), testing::ElementsAreArray(slots[Static]));
    EXPECT_THAT(values.confrontationset(), testing::ElementsAreArray(slots[Confrontation]));
    EXPECT_EQ(targets(street.evaluateleaves().ip().staticoperation()), slots[Static]);
    EXPECT_EQ(targets(street.evaluateleaves().ip().confrontationoperation()), slots[Confrontation]);
  }
}

// A game of one pocket a side with made-up strategies, in which the hero wins half the showdowns and ties a fifth.
// It is played twice: by running the programs as the solver does, and by walking the tree.
class OnePocketGame {
 public:
  OnePocketGame(const SolverTask& task, OwnerDto hero)
      : task_(task),
        tree_(BuilderOf(task).structuretree()),
        streets_(GetStatic(task, QuandrelSettings()).calculatorbuilder()),
        hero_(hero),
        villain_(hero == IP ? OOP : IP) {}

  double ByPrograms() const { return RunStreet(0, {1}).at(0); }

  // `last_to_act` is the owner of the parent node. At a `Static` leaf that is the player who
  // folded, so the hero loses the stake if it was the hero.
  double ByWalking(int index = 0, OwnerDto last_to_act = IP) const {
    const StructureNodeDto& node = tree_.nodes(index);
    if (node.children().empty()) {
      // Only the matched part of the bets is at stake: with a pot of 100 and bets of 150 and 50 it
      // is 50 + 50 = 100, and the unmatched 100 goes back.
      const double stake = task_.Pot() / 2 + std::min(node.bets(0), node.bets(1));
      const double rake = task_.Rake ? std::min(task_.Rake->Amount * 2 * stake, *task_.Rake->Cap) : 0;
      if (node.type() == Static) return last_to_act == hero_ ? -stake : stake - rake;
      // The winner pays the whole rake, and a tie costs each player half of it.
      return kWins * (stake - rake) - kLosses * stake - (1 - kWins - kLosses) * rake / 2;
    }
    double value = 0;
    for (int i = 0; i < node.children_size(); ++i)
      value += Chance(index, i) * ByWalking(node.children(i), node.owner());
    return value;
  }

 private:
  static constexpr double kWins = 0.5;
  static constexpr double kLosses = 0.3;

  // Uneven weights from 1 to 11, so that swapped actions change the result. Node 2 with three
  // actions has weights 4, 7 and 10, hence chances 4/21, 7/21 and 10/21. A single child gets 1.
  double Chance(int node, int action) const {
    const auto weight = [&](int i) { return 1.0 + (node * 7 + i * 3) % 11; };
    double total = 0;
    for (int i = 0; i < tree_.nodes(node).children_size(); ++i) total += weight(i);
    return weight(action) / total;
  }

  static int SizeOf(const StreetContainerDto& container) {
    int size = 0;
    for (const EntryDto& entry : container.storage()) size = std::max(size, entry.value() + 1);
    return size;
  }

  std::vector<double> RunStreet(int index, const std::vector<double>& root_reach) const {
    const StreetCalculatorBuilderDto& street = streets_.builders(index);
    const StreetContainerDto& reach_slots = Side(street.storage().cumulativecontainers(), villain_);
    const StreetContainerDto& value_slots = street.storage().counterfactualcontainer();
    // NaN marks slots not yet written. One that is read too early spreads to the final value,
    // which `EXPECT_NEAR` then rejects.
    std::vector<double> reach(SizeOf(reach_slots), NAN);
    std::vector<double> own_block(SizeOf(value_slots), NAN);
    // On the river the values overwrite the reaches in the same block, so a leaf must read its
    // source before another instruction writes there.
    std::vector<double>& values = street.phase() == River ? reach : own_block;

    EXPECT_EQ(reach_slots.rootset_size(), root_reach.size());
    for (size_t i = 0; i < root_reach.size(); ++i) reach.at(reach_slots.rootset(i)) = root_reach[i];
    // Only the villain's chances go into the reach; the hero's are applied in `AddUp`.
    for (const auto& op : Side(street.multiply(), villain_).operations()) {
      for (int i = 0; i < op.targets_size(); ++i)
        reach.at(op.targets(i)) = reach.at(op.source()) * Chance(op.node(), i);
    }
    if (street.phase() != River) {
      // The next street must finish before this one adds up, since its root values fill the draw
      // slots here. Both sides pair them by position in `drawset` and `rootset`.
      const std::vector<double> dealt = RunStreet(index + 1, Gather(reach, reach_slots.drawset()));
      for (size_t i = 0; i < dealt.size(); ++i) values.at(value_slots.drawset(i)) = dealt[i];
    }
    Evaluate(Side(street.evaluateleaves(), hero_), reach, values);
    AddUp(Side(street.addup(), hero_), values);
    return Gather(values, value_slots.rootset());
  }

  static std::vector<double> Gather(const std::vector<double>& block, const auto& slots) {
    std::vector<double> gathered;
    for (const int slot : slots) gathered.push_back(block.at(slot));
    return gathered;
  }

  void Evaluate(const EvaluateLeavesBuilderDto& leaves, const std::vector<double>& reach,
                std::vector<double>& values) const {
    const auto& showdowns = leaves.confrontationoperation();
    // Without rake a win and a loss are opposite and a tie is worth 0, so one EV is enough. With
    // rake the instructions must all be of the extra kind.
    EXPECT_EQ(task_.Rake ? showdowns.instructionsbasic_size() : showdowns.instructionsextra_size(), 0);
    for (const auto& leaf : showdowns.instructionsbasic()) {
      values.at(leaf.target()) = reach.at(leaf.source()) * leaf.ev() * (kWins - kLosses);
    }
    for (const auto& leaf : showdowns.instructionsextra()) {
      // Win and loss are counted from the tie. For a stake of 50 and a rake of 4, the tie is -2
      // and both deltas are 48: -2 + 24 - 14.4 = 7.6, as `ByWalking` gives.
      values.at(leaf.target()) =
          reach.at(leaf.source()) * (leaf.tieev() + kWins * leaf.deltawinev() - kLosses * leaf.deltaloseev());
    }
    for (const auto& leaf : leaves.staticoperation().instructionsbasic()) {
      values.at(leaf.target()) = reach.at(leaf.source()) * leaf.ev();
    }
  }

  // Operations must come children first, because a parent's value replaces that of its first
  // child. Villain nodes are plain sums, as their chances are already in the reach.
  void AddUp(const AddUpBuilderDto& program, std::vector<double>& values) const {
    for (const auto& op : program.operations()) {
      EXPECT_EQ(op.target(), op.sources(0));
      double sum = 0;
      for (int i = 0; i < op.sources_size(); ++i)
        sum += values.at(op.sources(i)) * (op.ishero() ? Chance(op.node(), i) : 1);
      values.at(op.target()) = sum;
    }
  }

  SolverTask task_;
  StructureTreeDto tree_;
  CfrCalculatorBuilderDto streets_;
  OwnerDto hero_;
  OwnerDto villain_;
};

TEST(TreeOperationsTest, TheProgramsGiveTheValueOfTheTree) {
  for (const char* name : {"check-down", "monotone-two-sizes", "raked"}) {
    for (const OwnerDto hero : {IP, OOP}) {
      const OnePocketGame game(ReferenceSpot(name).Task(), hero);
      EXPECT_NEAR(game.ByPrograms(), game.ByWalking(), 1e-9) << name;
    }
  }
}

class TreeRoutesTest : public ServiceTest {
 protected:
  // The reply is a length-prefixed `SessionJson` followed by the message without a prefix, up to
  // the end. The session has to be parsed first to bring the stream to the message.
  template <class Message>
  Message PostForMessage(const std::string& call, const std::string& body) const {
    const std::string reply = Send("POST", call, body).Body;
    google::protobuf::io::ArrayInputStream stream(reply.data(), static_cast<int>(reply.size()));
    SessionJson session;
    Message message;
    EXPECT_TRUE(google::protobuf::util::ParseDelimitedFromZeroCopyStream(&session, &stream, nullptr) &&
                message.ParseFromZeroCopyStream(&stream));
    return message;
  }

  // Goes through `TaskWith`, so the JSON sent has the defaults filled in.
  static std::string Body(const std::string& members) { return ToJsonText(ToSolverTaskDto(TaskWith(members))); }
};

TEST_F(TreeRoutesTest, ShowsTheTreeWholeOrItsFlop) {
  const std::string task = Body(R"("rules": [{"phase": "Flop", "player": "OOP", "actions": ["50%"]}, {"phase": "Flop",
                                              "state": "Raise", "actions": ["allin"]}])");
  const auto whole = Post<SolverTreeDto>("BuildTree?flopOnly=False", task);
  const auto flop = Post<SolverTreeDto>("BuildTree?flopOnly=True", task);
  EXPECT_EQ(whole.Nodes->size(), 21);
  // `TreeSize` counts the whole tree even when only the flop's nodes are listed.
  EXPECT_EQ(flop.TreeSize, 21);
  EXPECT_GT(flop.MemoryRequired, Post<SolverTreeDto>("BuildTree?flopOnly=True", Body("")).MemoryRequired);
  ASSERT_EQ(flop.Nodes->size(), 9);
  // A node keeps its index from the whole tree, so in the flop's list position 3 holds index 9.
  EXPECT_EQ(flop.Nodes->at(3), whole.Nodes->at(9));
  EXPECT_EQ(ToJsonText(flop.Nodes->at(3)),
            R"({"index":9,"pot":150,"potAligned":100,"templateRaise":100,"allinBet":1000,"nodeId":"F:50b",)"
            R"("actionId":"50b","createdBy":"50%","actions":[{"player":"IP","bet":0,"isAllin":false,"type":"Fold"},)"
            R"({"player":"IP","bet":50,"isAllin":false,"type":"Call"},)"
            R"({"player":"IP","bet":1000,"isAllin":true,"type":"Raise"}],"parent":0})");
}

TEST_F(TreeRoutesTest, SendsABuilderForEachTaskAndItsPrograms) {
  const std::string tasks = "[" + Body("") + "," + Body(R"("deadPot": 0)") + "]";
  const auto builders = PostForMessage<CfrStaticBuilderDtoArray>("GetStaticBuilders?counter=0", tasks);
  ASSERT_EQ(builders.cfrstaticbuilder_size(), 2);
  // The second task has no dead pot, which leaves the two preflop bets: 2 * 40 = 80.
  EXPECT_EQ(builders.cfrstaticbuilder(1).exploitabilityscale(), 80);
  EXPECT_EQ(PostForMessage<CfrStaticDto>("GetStatic?counter=0", Body("")).calculatorbuilder().builders_size(), 3);
  EXPECT_EQ(RefusalOf("GetStatic", Body(R"("stacks": 1e9, "rules": [{"actions": ["1"]}])")).ErrorCode, "QD06");
}

}  // namespace
}  // namespace quandrel
