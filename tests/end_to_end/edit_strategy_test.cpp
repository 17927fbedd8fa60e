#include "domain/api/edit_strategy.h"

#include <fstream>
#include <numeric>
#include <random>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "cards/runouts.h"
#include "domain/api/calculate_batch.h"
#include "domain/api/get_history.h"
#include "domain/api/get_structure_ranges.h"
#include "domain/api/solver_static.h"
#include "domain/user/history_item.h"
#include "domain/user/result_with_meta.h"
#include "solution_reader.h"

namespace quandrel::harness {
namespace {

using Locks = std::vector<std::optional<LockEntryDto>>;
using testing::DoubleNear;
using testing::Pointwise;

constexpr double kRounding = 1e-4;
constexpr const char* kOopPockets = "AA,QQ,77,AKs,AQs,QJs,65s,AKo";  ///< All of OOP's range but half of AKo.
constexpr const char* kIpPockets = "KK,JJ,88,AJs,KQs,JTs,T8s,54s,AQo";
constexpr double kAccuracy = 4;  // In chips: the targets of two solves.

class EditStrategyTest : public HostTest {
 protected:
  static LockEntryDto Lock(const Place& place, const std::string& pockets, std::vector<double> strategy) {
    return {place.Node, place.Runouts, {{{pockets, PocketEntryDto{std::move(strategy), "manual"}}}}};
  }

  /// What a host sends for the decisions above an edit: every pocket as the solution plays it.
  static Locks PathTo(const Place& edited, const SolutionReader& solution) {
    Locks locks;
    for (size_t end = edited.Node.find(':'); end != std::string::npos; end = edited.Node.find(':', end + 1)) {
      const std::string node = edited.Node.substr(0, end);
      const bool is_draw = edited.Node[end + 1] == 'T' || edited.Node[end + 1] == 'R';
      if (is_draw) continue;
      const size_t dealt = std::ranges::count(node, 'T') + std::ranges::count(node, 'R');
      LockEntryDto lock{node, edited.Runouts.substr(0, 2 * dealt)};
      const Pair<Side> sides = solution.Node({node, *lock.Runouts});
      lock.Pockets.emplace();
      for (const auto& [pocket, row] : (sides.IP.Total.Probabilities ? sides.IP : sides.OOP).Pockets) {
        lock.Pockets->emplace_back(pocket, PocketEntryDto{row.Probabilities, "auto"});
      }
      locks.push_back(std::move(lock));
    }
    return locks;
  }

  static SolutionReader Edit(const SolutionReader& solution, const Locks& locks) {
    const Player& player = solution.Player;
    return {player, player.Await(player.Begin("EditStrategy", {EditStrategyApi::Input{solution.Id, locks}})).Id};
  }

  static HistoryRecordDto RecordOf(const SolutionReader& solution) {
    return solution.Player.Call("GetSolverStatic", {solution.Id}).As<SolverStaticDto>().HistoryRecord.value();
  }

  static Pair<double> EvsOf(const SolutionReader& solution) {
    const HistoryRecordDto record = RecordOf(solution);
    return {record.IpEv.value(), record.OopEv.value()};
  }

  /// The solution edited at the place with `pockets`, a whole range, always taking the second action there, and the
  /// line above locked as the solution plays it.
  static SolutionReader SecondActionAt(const SolutionReader& solution, const Place& place, const char* pockets) {
    Locks locks = PathTo(place, solution);
    locks.push_back(LockEntryDto{place.Node, place.Runouts, {{{pockets, PocketEntryDto{{{0, 1}}, "user"}}}}});
    return Edit(solution, locks);
  }

  /// An edit of `source` at `place` that never runs there. The engine must be paused, so that it cannot finish before
  /// it is cancelled.
  static Guid NeverRunEdit(const SolutionReader& source, const Place& place, const char* pockets) {
    const Player& player = source.Player;
    Locks locks = PathTo(place, source);
    locks.push_back(LockEntryDto{place.Node, place.Runouts, {{{pockets, PocketEntryDto{{{0, 1}}, "user"}}}}});
    const Guid edit = player.Begin("EditStrategy", {EditStrategyApi::Input{source.Id, locks}});
    const HistoryRecordDto waiting = player.Await(edit, [](const HistoryRecordDto& entry) {
      return entry.ClientStatus == "Paused" || entry.HistoryStatus == "Finished";
    });
    EXPECT_EQ(waiting.ClientStatus, "Paused");
    EXPECT_EQ(player.Call("Cancel", {edit}), kTrue);
    return edit;
  }

  /// Calculated, the edit is refused, as nothing can give it the figures of the whole game.
  static void ExpectRefusedAsLost(const Player& player, const Guid& edit) {
    player.Begin("CalculateHistory", {edit, 0});
    AwaitRefusedAsLost(player, edit);
  }

  /// The edit, being calculated, ends refused, as nothing can give it the figures of the whole game.
  static void AwaitRefusedAsLost(const Player& player, const Guid& edit) {
    const HistoryRecordDto ended = player.Await(edit, [](const HistoryRecordDto& entry) {
      return entry.HistoryStatus == "Finished" || entry.HistoryStatus == "Failed";
    });
    EXPECT_EQ(ended.HistoryStatus, "Failed");
    EXPECT_EQ(ended.ErrorCode, "QD3000");
    EXPECT_FALSE(ended.IpEv || ended.OopEv);
    EXPECT_THAT(player.Call("GetReport", {edit}).Text(), testing::HasSubstr("is lost"));
  }

  static HistoryRecordDto AwaitFigures(const Player& player, const Guid& id) {
    return player.Await(id, [](const HistoryRecordDto& entry) {
      return entry.HistoryStatus == "Finished" && entry.IpEv && entry.OopEv;
    });
  }

  static void ExpectPlays(const Side& side, std::span<const std::string> pockets, const std::vector<double>& strategy) {
    EXPECT_TRUE(side.IsLocked);
    for (const std::string& pocket : pockets) {
      EXPECT_THAT(side.Pockets.at(pocket).Probabilities.value(), Pointwise(DoubleNear(1e-6), strategy)) << pocket;
    }
  }

  static void ExpectSameRanges(const Pair<Side>& actual, const Pair<Side>& expected) {
    for (const Owner player : kOwners) {
      for (const auto& [pocket, row] : expected[player].Pockets) {
        EXPECT_NEAR(actual[player].Pockets.at(pocket).Combo, row.Combo, 1e-6) << pocket;
      }
    }
  }

  const SolutionReader parent_{player_, player_.Solve(SymmetricKey("9h9d4c")).Id};
};

struct Subtree {
  const char* Name;
  Place Root;  ///< IP is checked to there. The cards are not those that are solved.
  std::vector<Place> Outside;

  friend void PrintTo(const Subtree& subtree, std::ostream* out) { *out << subtree.Name; }
};

class SubtreeEditTest : public EditStrategyTest, public testing::WithParamInterface<Subtree> {};

TEST_P(SubtreeEditTest, TwoEditsAreSolvedInsideTheirParentAndComeBackFromDisk) {
  const Place& root = GetParam().Root;
  const Place facing_bet{root.Node + ":500b", root.Runouts};
  const std::vector<std::string> ip_pockets = {"KhKs", "JhTh"}, oop_pockets = {"AhAs", "AhKh"};
  const Pair<Side> before = parent_.Node(root), top = parent_.Node({"F", ""});

  Locks locks = PathTo(root, parent_);
  locks.push_back(Lock(root, "KhKs,JhTh,88", {0.25, 0.75}));
  const SolutionReader first = Edit(parent_, locks);
  EXPECT_EQ(RecordOf(first).SourceId, parent_.Id);
  EXPECT_EQ(RecordOf(first).Key.value().Task.value().Roots.value().OutputId, root.Node);
  const Pair<Side> after = first.Node(root);
  ExpectPlays(after.IP, ip_pockets, {0.25, 0.75});
  ExpectSameRanges(after, before);
  EXPECT_GT(after.OOP.Total.Ev, before.OOP.Total.Ev - kAccuracy);
  EXPECT_NEAR(after.OOP.Total.Ev + after.IP.Total.Ev, 1000, 0.1);
  EXPECT_GT(RecordOf(first).OopEv.value(), RecordOf(parent_).OopEv.value() - kAccuracy);

  locks.push_back(Lock(facing_bet, "AhAs,AhKh", {0.9, 0.1, 0}));
  const SolutionReader second = Edit(first, locks);
  EXPECT_EQ(RecordOf(second).SourceId, first.Id);
  const Pair<Side> last = second.Node(root);
  ExpectPlays(last.IP, ip_pockets, {0.25, 0.75});
  ExpectPlays(second.Node(facing_bet).OOP, oop_pockets, {0.9, 0.1, 0});
  ExpectSameRanges(last, before);
  EXPECT_GT(last.IP.Total.Ev, after.IP.Total.Ev - kAccuracy);

  const auto expect_parent_outside = [&] {
    for (const Place& place : GetParam().Outside) {
      SCOPED_TRACE(place);
      ExpectSameNode(second.Node(place), parent_.Node(place), kRounding);
    }
  };
  expect_parent_outside();

  const HistoryRecordDto solved = RecordOf(second);
  EXPECT_EQ(machine_.SavedSolutions().size(), 3);
  machine_.AwaitKept(std::vector{parent_.Id, first.Id, second.Id});
  host_.Restart();
  player_.Await(player_.Begin("CalculateHistory", {second.Id, 0}));
  ExpectSameNode(second.Node(root), last, kRounding);
  ExpectSameNode(second.Node({"F", ""}), top, kRounding);
  const HistoryRecordDto loaded = RecordOf(second);
  EXPECT_EQ(loaded.RunningMs.value_or(0), 0);
  EXPECT_NEAR(loaded.OopEv.value(), solved.OopEv.value(), 1000 * kRounding);

  player_.Await(player_.Begin("CalculateHistory", {parent_.Id, 0}));
  expect_parent_outside();
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStreet, SubtreeEditTest,
    testing::Values(Subtree{"Flop", {"F:c", ""}, {{"F:500b", ""}, {"F:500b:c:T", "Qh"}}},
                    Subtree{"Turn",
                            {"F:c:c:T:c", "Qh"},
                            {{"F:c", ""}, {"F:c:c:T:500b", "Qh"}, {"F:c:c:T:c", "Qs"}, {"F:c:c:T:c:c:R", "Qs3h"}}},
                    Subtree{"River",
                            {"F:c:c:T:c:c:R:c", "Qh3h"},
                            {{"F:c:c:T:c", "Qh"}, {"F:c:c:T:c:c:R:500b", "Qh3h"}, {"F:c:c:T:c:c:R:c", "Qh3d"}}}),
    testing::PrintToStringParamName());

TEST_F(EditStrategyTest, TheCardsOfAStreetComeFromTheEditOnlyWhereItWasMade) {
  for (const auto& [root, turn] : {std::pair(Place{"F:c:c:T:c", "Qh"}, ""), {{"F:c:c:T:c:c:R:c", "2cQh"}, "2c"}}) {
    Locks locks = PathTo(root, parent_);
    locks.push_back(Lock(root, "22+,Ax,Kx,Jx,Tx,5x", {0.125, 0.875}));
    const auto before = parent_.Cards({root.Node, turn});
    const SolutionReader edited = Edit(parent_, locks);
    const auto after = edited.Cards({root.Node, turn});
    ASSERT_EQ(after.IP.size(), before.IP.size());
    for (const auto& [card, data] : after.IP) {
      SCOPED_TRACE(root.Node + " " + card);
      if (card == "Qh" || card == "Qd") {
        EXPECT_THAT(data.Probabilities.value(), Pointwise(DoubleNear(kRounding), {0.125, 0.875}));
      } else {
        ExpectSameValues(data, before.IP.at(card), kRounding);
      }
    }
    const auto ranges = player_.Call("GetStructureRanges", {GetStructureRangesApi::Input{edited.Id, root.Runouts}});
    EXPECT_EQ(ranges.As<GetStructureRangesApi::Result>().Locked.value().size(), locks.size());
  }
}

TEST_F(EditStrategyTest, TheGamesValueCountsEachSubtreeOnceWhereverTheEditsLie) {
  const auto edit_at = [&](const SolutionReader& solution, const Place& root, double check) {
    Locks locks = PathTo(root, solution);
    locks.push_back(Lock(root, "22+,Ax,Kx,Jx,Tx,5x", {check, 1 - check}));
    return Edit(solution, locks);
  };
  const auto gain_of = [&](const SolutionReader& solution) {
    return RecordOf(solution).OopEv.value() - RecordOf(parent_).OopEv.value();
  };
  const Place turn{"F:c:c:T:c", "2h"}, river{"F:c:c:T:c:c:R:c", "2h3h"}, other_turn{"F:c:c:T:c", "2s"};
  const double turn_gain = gain_of(edit_at(parent_, turn, 0)), other_gain = gain_of(edit_at(parent_, other_turn, 0));
  ASSERT_GT(std::min(turn_gain, other_gain), 0.1);

  // Nearly the same locks, so that they make entries of their own.
  const SolutionReader raised = edit_at(edit_at(parent_, river, 0), turn, 1e-6);
  EXPECT_NEAR(gain_of(raised), turn_gain, turn_gain / 20);
  EXPECT_NEAR(gain_of(edit_at(raised, other_turn, 1e-6)), turn_gain + other_gain, (turn_gain + other_gain) / 20);
}

// Under suit symmetry an edit on one card plays on every card of its class, and so its gain counts once for each of
// them. Without symmetry each of those cards is an edit of its own, and the gains of separate subtrees add up.
TEST_F(EditStrategyTest, AnEditUnderSuitSymmetryGainsOnEveryRunoutThatItStandsFor) {
  Machine plain_machine;
  plain_machine.WriteSettings(R"({"Quandrel":{"SuitSymmetry":false}})");
  const Host plain_host(plain_machine);
  const Player plain_player(plain_host, plain_machine.SessionOf());
  const auto gain_of_betting = [&](const SolutionReader& solution, const Place& edited) {
    Locks locks = PathTo(edited, solution);
    locks.push_back(Lock(edited, kIpPockets, {0, 1}));
    const Pair<double> before = EvsOf(solution), after = EvsOf(Edit(solution, locks));
    return MakePair([&](Owner player) { return after[player] - before[player]; });
  };

  /// Each edit is a node and the runouts that are alike on the flop; the first of them is edited under symmetry.
  struct Flop {
    std::string Cards;
    std::vector<std::pair<std::string, std::vector<std::string>>> Edits;
    double Drift;  ///< Of a gain: how far two solves of the flop drift apart that only round differently.
  };
  const std::string turn = "F:c:c:T:c", river = "F:c:c:T:c:c:R:c";
  const Flop flops[] = {
      {"9h9d4c", {{turn, {"Qh", "Qd"}}, {river, {"Qh3h", "Qd3d"}}}, 0},
      // Three alike suits leave many pockets indifferent; the same solve with the suits renamed drifts as far.
      {"9s7s2s", {{turn, {"Qh", "Qd", "Qc"}}, {river, {"Qh3d", "Qh3c", "Qd3h", "Qd3c", "Qc3h", "Qc3d"}}}, 0.02}};
  for (const auto& [flop, edits, drift] : flops) {
    const SolutionReader symmetric =
        flop == "9h9d4c" ? parent_ : SolutionReader{player_, player_.Solve(SymmetricKey(flop)).Id};
    const SolutionReader plain{plain_player, plain_player.Solve(SymmetricKey(flop)).Id};
    for (const auto& [node, alike] : edits) {
      SCOPED_TRACE(flop + " " + node + " " + alike.front());
      Pair<double> expected{};
      for (const std::string& runouts : alike) {
        const Pair<double> gain = gain_of_betting(plain, {node, runouts});
        for (const Owner player : kOwners) expected[player] += gain[player];
      }
      const Pair<double> actual = gain_of_betting(symmetric, {node, alike.front()});
      ASSERT_GT(std::abs(expected.IP), 4e-3) << "too small a gain to show a missing share";
      for (const Owner player : kOwners) {
        EXPECT_NEAR(actual[player], expected[player], 1e-3 + drift * std::abs(expected[player])) << ToText(player);
      }
    }
  }
}

/// Three alike suits, and a target that leaves room between the gains of nearby edits.
CompoundTaskKeyDto EditsKey() {
  CompoundTaskKeyDto key = SymmetricKey("9s7s2s");
  key.TargetExploitability = "0.3%";
  return key;
}

std::string SettingsWith(bool symmetric) {
  return fmt::format(R"({{"Quandrel":{{"AllowExceptionsReporting":true,"SuitSymmetry":{}}}}})",
                     symmetric ? "true" : "false");
}

/// A host on a machine of its own, with suit symmetry on or off, which must end cleanly.
struct OwnHost {
  explicit OwnHost(bool symmetric) : Symmetric((Machine.WriteSettings(SettingsWith(symmetric)), symmetric)) {}
  ~OwnHost() {
    EXPECT_EQ(Host.Stop(), 0);
    EXPECT_EQ(Host.Output(), "");
  }

  harness::Machine Machine;
  bool Symmetric;  ///< Written to the machine's settings before the host starts.
  harness::Host Host{Machine};
  const harness::Player Player{Host, Machine.SessionOf()};
};

// The line above a river edit plays alike in an edit and in the top, so an edit of the top and the same edit of an
// edit elsewhere have the same locks. Each must still be solved inside the solution that it was asked on, whichever
// comes first.
class EditOfAnEditTest : public EditStrategyTest, public testing::WithParamInterface<bool> {};

TEST_P(EditOfAnEditTest, IsSolvedInsideTheSolutionThatItEditsInEitherOrder) {
  const bool symmetric = GetParam();
  OwnHost own(symmetric);
  const CompoundTaskKeyDto key = EditsKey();
  const std::string river = "F:c:c:T:c:c:R";
  const auto bet_at = [&](const SolutionReader& solution, const std::string& runouts) {
    return SecondActionAt(solution, {river, runouts}, kOopPockets);
  };

  // A edits the top on Qh3d, B edits A on Qh3c and C edits the top on Qh3c. Gives the gains of B and C over the top.
  const auto make = [&](int user, bool b_first) {
    SCOPED_TRACE(b_first ? "A, B, C" : "A, C, B");
    const Player player(own.Host, own.Machine.SessionOf(user));
    const SolutionReader top{player, player.Solve(key).Id};
    const SolutionReader a = bet_at(top, "Qh3d");
    const SolutionReader first = bet_at(b_first ? a : top, "Qh3c");
    const SolutionReader second = bet_at(b_first ? top : a, "Qh3c");
    const SolutionReader& b = b_first ? first : second;
    const SolutionReader& c = b_first ? second : first;
    EXPECT_NE(b.Id, c.Id);
    EXPECT_EQ(RecordOf(b).SourceId, a.Id);
    EXPECT_EQ(RecordOf(c).SourceId, top.Id);
    EXPECT_TRUE(b.Node({river, "Qh3d"}).OOP.IsLocked);
    // Under symmetry the two rivers are one class, and so C is A.
    EXPECT_EQ(c.Node({river, "Qh3d"}).OOP.IsLocked, symmetric);
    const Pair<double> before = EvsOf(top), after_b = EvsOf(b), after_c = EvsOf(c);
    return std::pair{MakePair([&](Owner player) { return after_b[player] - before[player]; }),
                     MakePair([&](Owner player) { return after_c[player] - before[player]; })};
  };
  const auto [b_made_first, c_made_after] = make(0, true);
  const auto [b_made_after, c_made_first] = make(1, false);
  for (const Owner player : kOwners) {
    SCOPED_TRACE(ToText(player));
    EXPECT_NEAR(b_made_after[player], b_made_first[player], 1e-5);
    EXPECT_NEAR(c_made_after[player], c_made_first[player], 1e-5);
    // Without symmetry B plays both rivers, and so it gains about twice what C gains.
    if (!symmetric) {
      EXPECT_GT(std::abs(b_made_first[player] - c_made_first[player]), 1e-4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BySymmetry, EditOfAnEditTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Symmetric" : "Plain"; });

/// An edit A of the top at a node, and an edit B of A there on other cards, by the player at the node.
struct EditedTwice {
  const char* Name;
  bool Symmetric;
  std::string Node;
  std::string First, Second;  ///< The cards of A and of B.
  Owner Player;

  friend void PrintTo(const EditedTwice& edits, std::ostream* out) { *out << edits.Name; }
};

class RestartedEditOfAnEditTest : public EditStrategyTest, public testing::WithParamInterface<EditedTwice> {};

// A host reads the locks that it sends above an edit from the solution, which a new process has read back from its
// file. Those locks must still be the source's, so that the same request makes the same entry in every process.
TEST_P(RestartedEditOfAnEditTest, IsTheSameEntryInANewProcess) {
  const auto& [name, symmetric, node, first, second, owner] = GetParam();
  const char* pockets = owner == Owner::IP ? kIpPockets : kOopPockets;
  OwnHost own(symmetric);
  Host& host = own.Host;
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader a = SecondActionAt(top, {node, first}, pockets);
  const HistoryRecordDto made = RecordOf(SecondActionAt(a, {node, second}, pockets));
  ASSERT_EQ(made.SourceId, a.Id);
  // A's own lock lies on other cards, outside B's subtree, and so leaves B's start where B's own lock is.
  ASSERT_EQ(made.Key.value().Task.value().Roots.value().OutputId, node);

  own.Machine.AwaitKept(std::vector{top.Id, a.Id, made.Id});
  host.Restart();
  // Opened before its source, the edit reads Finished only with the figures of the whole game.
  const HistoryRecordDto reopened = player.Await(player.Begin("CalculateHistory", {made.Id, 0}));
  ASSERT_TRUE(reopened.IpEv && reopened.OopEv);
  EXPECT_NEAR(*reopened.IpEv, made.IpEv.value(), 1e-5);

  player.Await(player.Begin("CalculateHistory", {a.Id, 0}));
  const SolutionReader again = SecondActionAt(a, {node, second}, pockets);
  const HistoryRecordDto record = RecordOf(again);
  EXPECT_EQ(record.SourceId, a.Id);
  EXPECT_EQ(record.Key.value().Task.value().Roots, made.Key->Task->Roots);
  EXPECT_NEAR(record.IpEv.value(), made.IpEv.value(), 1e-5);
  EXPECT_NEAR(record.OopEv.value(), made.OopEv.value(), 1e-5);
  EXPECT_TRUE(again.Node({node, first})[owner].IsLocked);
}

INSTANTIATE_TEST_SUITE_P(AtEachStreet, RestartedEditOfAnEditTest,
                         testing::Values(EditedTwice{"OopTurn", false, "F:c:c:T", "Qh", "Qd", Owner::OOP},
                                         EditedTwice{"IpTurnSymmetric", true, "F:c:c:T:c", "Qh", "Qs", Owner::IP},
                                         EditedTwice{"OopRiverSymmetric", true, "F:c:c:T:c:c:R", "Qh3d", "Qh3s",
                                                     Owner::OOP},
                                         EditedTwice{"IpRiver", false, "F:c:c:T:c:c:R:c", "Qh3d", "Qh3c", Owner::IP}),
                         testing::PrintToStringParamName());

// A new process lists each saved entry with the figures of the whole game before it is opened, as its record holds
// them: also an edit, whose file has only its subtree's.
TEST_F(EditStrategyTest, ANewProcessListsSavedEntriesWithTheFiguresOfTheirRecords) {
  const std::vector<Guid> ids = {parent_.Id, SecondActionAt(parent_, {"F:c", ""}, kIpPockets).Id};
  machine_.AwaitKept(ids, [](const HistoryItemDto& item) { return item.IpEv && item.OopEv; });
  std::vector<Pair<double>> solved;
  for (const Guid& id : ids) solved.push_back(EvsOf({player_, id}));
  host_.Restart();
  const auto history = player_.Call("GetHistory").As<GetHistoryApi::Result>().History.value();
  for (size_t i = 0; i < ids.size(); ++i) {
    const auto listed = std::ranges::find(history, ids[i], &HistoryRecordDto::Id);
    ASSERT_NE(listed, history.end());
    EXPECT_EQ(listed->ClientStatus, "Finished") << i;
    EXPECT_EQ(listed->HistoryStatus, "File") << i;
    EXPECT_NEAR(listed->IpEv.value_or(NAN), solved[i].IP, 1e-3) << i;
    EXPECT_NEAR(listed->OopEv.value_or(NAN), solved[i].OOP, 1e-3) << i;
  }
}

// Under symmetry Qh3s and Qd3s are one class: an edit on either is the same solve inside the same source.
TEST_F(EditStrategyTest, UnderSymmetryAnEditOfAnEditOnCardsAlikeKeepsItsSourcesLock) {
  OwnHost own(true);
  const Player& player = own.Player;
  const std::string river = "F:c:c:T:c:c:R:c";
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader a = SecondActionAt(top, {river, "Qh3d"}, kIpPockets);
  std::vector<double> gains;
  for (const char* runouts : {"Qh3s", "Qd3s"}) {
    SCOPED_TRACE(runouts);
    const SolutionReader b = SecondActionAt(a, {river, runouts}, kIpPockets);
    EXPECT_EQ(RecordOf(b).SourceId, a.Id);
    EXPECT_TRUE(b.Node({river, "Qh3d"}).IP.IsLocked);
    EXPECT_NEAR(b.Node({river, "Qh3d"}).IP.Total.Ev, a.Node({river, "Qh3d"}).IP.Total.Ev, kRounding);
    gains.push_back(EvsOf(b).IP - EvsOf(a).IP);
  }
  EXPECT_NEAR(gains[0], gains[1], 1e-5);
}

/// What a solution shows at some places, and its figures of the whole game.
struct Reading {
  std::vector<Pair<Side>> Nodes;
  Pair<double> Evs;
};

// The suit symmetry that a solution was solved with is part of it. So an edit is solved and read with its source's,
// whatever the setting of the process that makes or opens it: the same request gives the same numbers in either, and
// its lock is kept. The parameter is the setting that the source is solved under; the edits are read, and one of them
// made, under the other.
class EditUnderTheOtherSettingTest : public EditStrategyTest, public testing::WithParamInterface<bool> {
 protected:
  static inline const Place kTurn{"F:c:c:T", "Qh"};
  // Not a river: a reopened solution solves its rivers again.
  static inline const std::vector<Place> kPlaces = {
      {"F", ""}, {"F:c", ""}, kTurn, {"F:c:c:T:500b", "Qh"}, {"F:c:c:T", "Kd"}, {"F:c:c:T:500b", "Qd"}};

  /// The source edited at the place so that OOP's whole range plays `strategy` there.
  static SolutionReader EditAt(const SolutionReader& source, const Place& place, const std::vector<double>& strategy) {
    Locks locks = PathTo(place, source);
    locks.push_back(LockEntryDto{place.Node, place.Runouts, {{{kOopPockets, PocketEntryDto{strategy, "user"}}}}});
    return Edit(source, locks);
  }

  static Reading Read(const SolutionReader& solution) {
    const HistoryRecordDto record = RecordOf(solution);
    EXPECT_TRUE(record.IpEv && record.OopEv) << "finished without the figures of the whole game";
    Reading reading{.Evs = {record.IpEv.value_or(NAN), record.OopEv.value_or(NAN)}};
    for (const Place& place : kPlaces) reading.Nodes.push_back(solution.Node(place));
    return reading;
  }

  static void ExpectSame(const Reading& actual, const Reading& expected) {
    for (size_t i = 0; i < kPlaces.size(); ++i) {
      SCOPED_TRACE(kPlaces[i]);
      ExpectSameNode(actual.Nodes[i], expected.Nodes[i], kRounding);
    }
    EXPECT_NEAR(actual.Evs.IP, expected.Evs.IP, 1e-3);
    EXPECT_NEAR(actual.Evs.OOP, expected.Evs.OOP, 1e-3);
  }

  static void ExpectLock(const SolutionReader& solution, const Place& place, const std::vector<double>& strategy) {
    const Pair<Side> root = solution.Node(place);
    std::vector<std::string> pockets;
    for (const auto& [pocket, row] : root.OOP.Pockets) pockets.push_back(pocket);
    ASSERT_GT(pockets.size(), 30);
    ExpectPlays(root.OOP, pockets, strategy);
    EXPECT_NEAR(root.OOP.Total.Ev + root.IP.Total.Ev, 1000, 0.1);
  }
};

TEST_P(EditUnderTheOtherSettingTest, IsSolvedAndReadWithItsSourcesSymmetry) {
  const bool symmetric = GetParam();
  OwnHost own(symmetric);
  Host& host = own.Host;
  const Player& player = own.Player;
  const Player other(host, own.Machine.SessionOf(1));
  // A checks and B bets, both made under the source's setting; user 1 makes B under the other.
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader other_top{other, other.Solve(EditsKey()).Id};
  const SolutionReader a = EditAt(top, kTurn, {1, 0}), b = EditAt(top, kTurn, {0, 1});
  ExpectLock(a, kTurn, {1, 0});
  ExpectLock(b, kTurn, {0, 1});
  const Reading made_a = Read(a), made_b = Read(b);

  own.Machine.AwaitKept(std::vector{top.Id, a.Id, b.Id});
  own.Machine.AwaitKept(std::span(&other_top.Id, 1), /*user=*/1);
  own.Machine.WriteSettings(SettingsWith(!symmetric));
  host.Restart();
  other.Await(other.Begin("CalculateHistory", {other_top.Id, 0}));
  const SolutionReader b_here = EditAt(other_top, kTurn, {0, 1});
  {
    SCOPED_TRACE("B made under the other setting");
    ExpectLock(b_here, kTurn, {0, 1});
    // A source solved with symmetry widens the lock to the cards alike, as a lock of a plain solve under it is.
    EXPECT_EQ(b_here.Node({kTurn.Node, "Qd"}).OOP.IsLocked, symmetric);
    ExpectSame(Read(b_here), made_b);
  }
  for (const auto& [solution, made] : {std::pair(a, made_a), {b, made_b}}) {
    SCOPED_TRACE(solution.Id == a.Id ? "A reopened" : "B reopened");
    player.Await(player.Begin("CalculateHistory", {solution.Id, 0}));
    ExpectSame(Read(solution), made);
  }

  own.Machine.WriteSettings(SettingsWith(symmetric));
  host.Restart();
  SCOPED_TRACE("B made under the other setting, reopened under the source's");
  other.Await(other.Begin("CalculateHistory", {b_here.Id, 0}));
  ExpectSame(Read(b_here), made_b);
}

// Each edit of a line takes the symmetry of the solution at its top, whatever the settings that its members were made
// and opened under: B of the top made under the other setting, and C of B under the source's again, read as the same
// line made under the source's setting alone.
TEST_P(EditUnderTheOtherSettingTest, AnEditOfAnEditMadeUnderMixedSettingsReadsAsOneMadeUnderTheSourcesAlone) {
  const bool symmetric = GetParam();
  OwnHost own(symmetric);
  Host& host = own.Host;
  const Player& player = own.Player;
  const Player other(host, own.Machine.SessionOf(1));
  const Place checked{"F:c:c:T", "Kd"};
  const SolutionReader other_b = EditAt({other, other.Solve(EditsKey()).Id}, kTurn, {0, 1});
  const SolutionReader other_c = EditAt(other_b, checked, {1, 0});
  const Reading made_b = Read(other_b), made_c = Read(other_c);
  const SolutionReader top{player, player.Solve(EditsKey()).Id};

  const auto reopen = [&](bool setting, const SolutionReader& solution) {
    own.Machine.WriteSettings(SettingsWith(setting));
    host.Restart();
    player.Await(player.Begin("CalculateHistory", {solution.Id, 0}));
  };
  reopen(!symmetric, top);
  const SolutionReader b = EditAt(top, kTurn, {0, 1});
  reopen(symmetric, b);
  const SolutionReader c = EditAt(b, checked, {1, 0});
  {
    SCOPED_TRACE("C made under the source's setting, of B made under the other");
    ExpectLock(c, checked, {1, 0});
    ExpectSame(Read(c), made_c);
  }
  reopen(!symmetric, c);
  {
    SCOPED_TRACE("C reopened under the other setting");
    ExpectLock(c, checked, {1, 0});
    ExpectSame(Read(c), made_c);
  }
  player.Await(player.Begin("CalculateHistory", {b.Id, 0}));
  SCOPED_TRACE("B reopened under the other setting");
  ExpectSame(Read(b), made_b);
}

// A flop of a batch is edited as a plain solve is, with the symmetry that it was solved with.
TEST_P(EditUnderTheOtherSettingTest, AnEditOfAFlopOfABatchIsSolvedWithTheFlopsSymmetry) {
  const bool symmetric = GetParam();
  OwnHost own(symmetric);
  Host& host = own.Host;
  const auto first_flop = [&](const Player& player) {
    CompoundTaskKeyDto key = EditsKey();
    key.Task->Flop.reset();
    const auto batch =
        player.Call("CalculateBatch", {CalculateBatchApi::Input{"9s7s2s 8d6d3d", key}}).As<CalculateBatchApi::Result>();
    std::vector<Guid> ids;
    for (const SolverStaticDto& solver : batch.Solvers.value())
      ids.push_back(player.Await(solver.HistoryRecord->Id).Id);
    return SolutionReader{player, ids.at(0)};
  };
  const Player other(host, own.Machine.SessionOf(1));
  const SolutionReader other_flop = first_flop(other);
  const Reading made = Read(EditAt(other_flop, kTurn, {0, 1}));
  const SolutionReader flop = first_flop(own.Player);

  own.Machine.WriteSettings(SettingsWith(!symmetric));
  host.Restart();
  own.Player.Await(own.Player.Begin("CalculateHistory", {flop.Id, 0}));
  const SolutionReader edit = EditAt(flop, kTurn, {0, 1});
  ExpectLock(edit, kTurn, {0, 1});
  ExpectSame(Read(edit), made);
}

// Inside a source solved with symmetry, hands alike are solved as one, so an edit that locks two of them apart is
// refused, naming the setting, in a process with either; a lock that the hands alike take on as well stays. Inside a
// plain source each keeps its own lock.
TEST_P(EditUnderTheOtherSettingTest, AnEditThatLocksHandsAlikeApartIsRefusedOnlyInsideASourceSolvedWithSymmetry) {
  const bool symmetric = GetParam();
  OwnHost own(symmetric);
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const auto locks_at_turn = [&](JsonMap<std::optional<PocketEntryDto>> pockets) {
    Locks locks = PathTo(kTurn, top);
    locks.push_back(LockEntryDto{kTurn.Node, kTurn.Runouts, std::move(pockets)});
    return locks;
  };
  const Locks apart =
      locks_at_turn({{"AdKd", PocketEntryDto{{{0, 1}}, "user"}}, {"AcKc", PocketEntryDto{{{1, 0}}, "user"}}});

  for (const bool setting : {symmetric, !symmetric}) {
    SCOPED_TRACE(setting == symmetric ? "made under the source's setting" : "made under the other");
    if (setting != symmetric) {
      own.Machine.AwaitKept(std::span(&top.Id, 1));
      own.Machine.WriteSettings(SettingsWith(setting));
      own.Host.Restart();
      player.Await(player.Begin("CalculateHistory", {top.Id, 0}));
    }
    if (!symmetric) {
      const Side turn = Edit(top, apart).Node(kTurn).OOP;
      EXPECT_THAT(turn.Pockets.at("AdKd").Probabilities.value(), Pointwise(DoubleNear(1e-6), {0.0, 1.0}));
      EXPECT_THAT(turn.Pockets.at("AcKc").Probabilities.value(), Pointwise(DoubleNear(1e-6), {1.0, 0.0}));
      continue;
    }
    const size_t entries = player.Poll().History.value().size();
    const Reply refusal = player.Call("EditStrategy", {EditStrategyApi::Input{top.Id, apart}});
    EXPECT_EQ(refusal.ErrorCode(), "QD3000");
    EXPECT_THAT(refusal.Content,
                testing::Optional(testing::AllOf(
                    testing::HasSubstr("At F:c:c:T on Qh, AcKc and AdKd are solved as one hand"),
                    testing::HasSubstr("solved with SuitSymmetry on"), testing::HasSubstr("SuitSymmetry off"))));
    EXPECT_EQ(player.Poll().History.value().size(), entries) << "A refused edit leaves no entry";
  }
  if (!symmetric) return;
  const SolutionReader widened = Edit(top, locks_at_turn({{"AdKd", PocketEntryDto{{{0, 1}}, "user"}}}));
  ExpectPlays(widened.Node(kTurn).OOP, std::vector<std::string>{"AdKd", "AcKc"}, {0, 1});
}

/// Locks on some turn cards at one node, and what refusing an edit of them names, if it is refused.
struct TurnLocks {
  using Lock = std::tuple<std::string, std::string, std::vector<double>>;  ///< Card, pocket, strategy.

  std::string Name;
  std::vector<Lock> Locks;                        ///< A card's locks one after another.
  std::optional<std::string> ClashUnderSymmetry;  ///< Inside a source solved with symmetry.
  bool IsRandom = false;  ///< Whether it may be refused there, naming two of its hands alike that it locks apart.
};

/// Random locks on one to three turn cards of two ranks, some of them on hands alike.
std::vector<TurnLocks> RandomTurnLocks(int count) {
  const std::vector<std::string> cards = {"Qh", "Qd", "Qc", "Kh", "Kd", "Kc"};
  const std::vector<std::string> pockets = {"AhKh", "AdKd", "AcKc", "AhQh", "AdQd", "AcQc", "QhJh", "QdJd", "QcJc"};
  const std::vector<std::vector<double>> strategies = {{1, 0}, {0, 1}, {0.5, 0.5}, {0.2, 0.8}};
  std::mt19937 random(7);
  const auto pick = [&](const auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
  };
  std::vector<TurnLocks> cases;
  for (int i = 0; i < count; ++i) {
    TurnLocks& turn = cases.emplace_back(TurnLocks{.Name = fmt::format("random {}", i), .IsRandom = true});
    std::set<std::string> dealt;
    for (int card_count = std::uniform_int_distribution(1, 3)(random); std::ssize(dealt) < card_count;) {
      const std::string card = pick(cards);
      if (!dealt.insert(card).second) continue;
      std::set<std::string> locked;
      for (int pocket_count = std::uniform_int_distribution(1, 2)(random); std::ssize(locked) < pocket_count;) {
        const std::string pocket = pick(pockets);
        if (pocket.find(card) == std::string::npos && locked.insert(pocket).second) {
          turn.Locks.emplace_back(card, pocket, pick(strategies));
        }
      }
    }
  }
  return cases;
}

std::vector<double> Scaled(const std::vector<double>& strategy) {
  const double sum = std::accumulate(strategy.begin(), strategy.end(), 0.0);
  std::vector<double> scaled;
  for (const double value : strategy) scaled.push_back(value / sum);
  return scaled;
}

/// Whether some exchange of the suits other than spades, the flop's, turns one hand on its card into the other.
bool AreAlikeOn9s7s2s(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
  std::string suits = "cdh";
  do {
    const auto map = [&](std::string text) {
      for (char& c : text) {
        if (const size_t at = std::string_view("cdh").find(c); at != std::string::npos) c = suits[at];
      }
      return text;
    };
    const std::string pocket = map(a.second);
    const bool same_pocket = pocket == b.second || pocket.substr(2) + pocket.substr(0, 2) == b.second;
    if (map(a.first) == b.first && same_pocket) return true;
  } while (std::ranges::next_permutation(suits).found);
  return false;
}

/// The two hands, each with its card, that a refusal names; none if it names none.
std::optional<std::pair<std::pair<std::string, std::string>, std::pair<std::string, std::string>>> NamedHands(
    const std::string& message) {
  static const std::regex kNamed(
      "At F:c:c:T(?: on (\\w\\w))?, (\\w{4})(?: on (\\w\\w))? and (\\w{4})(?: on (\\w\\w))? are solved as one hand");
  std::smatch match;
  if (!std::regex_search(message, match, kNamed)) return std::nullopt;
  return std::pair{std::pair{match[1].matched ? match[1].str() : match[3].str(), match[2].str()},
                   std::pair{match[1].matched ? match[1].str() : match[5].str(), match[4].str()}};
}

// Of locks on several cards of a street at one node, each is played where it is set, and reads locked there, in the
// process that made the edit and in a later one with the other setting; inside a source solved with symmetry, hands
// alike that two locks set apart are refused, naming them, and a lock whose hands alike nobody locks stays. The edits
// are made under either setting, of a source solved under either.
TEST_P(EditUnderTheOtherSettingTest, LocksOnCardsOfAStreetAreEachPlayedOrRefusedNamingHandsAlike) {
  const bool symmetric = GetParam();
  std::vector<TurnLocks> cases = {
      {"three cards alike", {{"Qd", "AdKd", {0.2, 0.8}}, {"Qc", "QdJd", {0, 1}}, {"Kc", "AhKh", {0.5, 0.5}}}},
      {"cards apart", {{"3d", "AcKc", {0, 1}}, {"Kh", "QdJd", {0.5, 0.5}}}},
      {"one pocket on two cards", {{"Kc", "AcQc", {0.2, 0.8}}, {"Kh", "AcQc", {0.5, 0.5}}}},
      {"hands not alike on cards alike", {{"Qh", "AhKh", {0, 1}}, {"Qd", "AhKh", {1, 0}}}},
      {"a lock that widens", {{"Qd", "AdKd", {0.2, 0.8}}, {"Qc", "QdJd", {0, 1}}}},
      {"hands alike apart beside another card",
       {{"Ks", "AdKd", {3, 1}}, {"Ks", "AhKh", {0.5, 0.5}}, {"3c", "QcJc", {0, 1}}},
       "At F:c:c:T on Ks, AdKd and AhKh are solved as one hand"},
      {"hands alike apart on cards alike",
       {{"Qd", "AdKd", {1, 0}}, {"Qh", "AhKh", {0, 1}}},
       "At F:c:c:T, AdKd on Qd and AhKh on Qh are solved as one hand"},
  };
  std::ranges::move(RandomTurnLocks(6), std::back_inserter(cases));
  OwnHost own(symmetric);
  // User 0 makes the edits under the source's setting, user 1 makes them, afresh, under the other.
  const Player& player = own.Player;
  const Player other(own.Host, own.Machine.SessionOf(1));
  const SolutionReader top{player, player.Solve(EditsKey()).Id}, other_top{other, other.Solve(EditsKey()).Id};
  const auto locks_of = [&](const SolutionReader& source, const TurnLocks& turn) {
    Locks locks = PathTo(kTurn, source);
    // Pockets on one card go into one entry: of two entries for the same runouts, the first counts.
    for (const auto& [card, pocket, strategy] : turn.Locks) {
      if (locks.back()->Runouts != card) locks.push_back(LockEntryDto{kTurn.Node, card, {{}}});
      locks.back()->Pockets->emplace_back(pocket, PocketEntryDto{strategy, "user"});
    }
    return locks;
  };
  const auto expect_played = [](const SolutionReader& edit, const TurnLocks& turn) {
    for (const auto& [card, pocket, strategy] : turn.Locks) {
      SCOPED_TRACE(card + " " + pocket);
      const Side side = edit.Node({kTurn.Node, card}).OOP;
      EXPECT_TRUE(side.IsLocked);
      EXPECT_THAT(side.Pockets.at(pocket).Probabilities.value(), Pointwise(DoubleNear(1e-3), Scaled(strategy)));
    }
  };
  // Two hands that the edit locks apart, as the symmetry that it is solved with plays them as one.
  const auto expect_apart = [&](const TurnLocks& turn, const std::string& message) {
    const auto hands = NamedHands(message);
    ASSERT_TRUE(hands) << message;
    const auto strategy_of = [&](const std::pair<std::string, std::string>& hand) {
      const auto lock = std::ranges::find_if(turn.Locks, [&](const TurnLocks::Lock& lock) {
        return std::get<0>(lock) == hand.first && std::get<1>(lock) == hand.second;
      });
      return lock == turn.Locks.end() ? std::vector<double>{} : Scaled(std::get<2>(*lock));
    };
    EXPECT_TRUE(AreAlikeOn9s7s2s(hands->first, hands->second)) << message;
    EXPECT_FALSE(strategy_of(hands->first).empty()) << message;
    EXPECT_FALSE(strategy_of(hands->second).empty()) << message;
    EXPECT_NE(strategy_of(hands->first), strategy_of(hands->second)) << message;
  };
  int refused = 0;  // Of the random cases.
  // Made under the setting, by case; none where refused.
  const auto make_all = [&](const SolutionReader& source, bool setting) {
    const Player& maker = source.Player;
    std::vector<std::optional<SolutionReader>> edits;
    for (const TurnLocks& turn : cases) {
      SCOPED_TRACE(turn.Name + (setting == symmetric ? ", made under the source's setting" : ", made under the other"));
      const Reply reply = maker.Call("EditStrategy", {EditStrategyApi::Input{source.Id, locks_of(source, turn)}});
      const bool may_refuse = symmetric && (turn.ClashUnderSymmetry || turn.IsRandom);
      if (may_refuse && reply.ErrorCode() == "QD3000") {
        if (turn.ClashUnderSymmetry) {
          EXPECT_THAT(reply.Content, testing::Optional(testing::HasSubstr(*turn.ClashUnderSymmetry)));
        }
        expect_apart(turn, reply.Content.value_or(""));
        refused += turn.IsRandom;
        edits.emplace_back();
        continue;
      }
      EXPECT_FALSE(symmetric && turn.ClashUnderSymmetry) << "taken";
      const Guid id = reply.As<SolverStaticDto>().HistoryRecord.value().Id;
      edits.push_back(SolutionReader{maker, maker.Await(id).Id});
      expect_played(*edits.back(), turn);
    }
    return edits;
  };
  const auto reopen_all = [&](const std::vector<std::optional<SolutionReader>>& edits) {
    for (size_t i = 0; i < edits.size(); ++i) {
      if (!edits[i]) continue;
      SCOPED_TRACE(cases[i].Name + ", reopened under the other setting");
      const Player& reader = edits[i]->Player;
      reader.Await(reader.Begin("CalculateHistory", {edits[i]->Id, 0}));
      expect_played(*edits[i], cases[i]);
    }
  };
  const auto restart = [&](bool setting, const std::vector<std::optional<SolutionReader>>& edits) {
    for (const SolutionReader& source : {top, other_top}) {
      std::vector<Guid> kept{source.Id};
      for (const auto& edit : edits) {
        if (edit && &edit->Player == &source.Player) kept.push_back(edit->Id);
      }
      own.Machine.AwaitKept(kept, /*user=*/&source.Player == &player ? 0 : 1);
    }
    own.Machine.WriteSettings(SettingsWith(setting));
    own.Host.Restart();
    for (const SolutionReader& source : {top, other_top}) {
      source.Player.Await(source.Player.Begin("CalculateHistory", {source.Id, 0}));
    }
  };

  const auto made_here = make_all(top, symmetric);
  restart(!symmetric, made_here);
  reopen_all(made_here);
  const auto made_there = make_all(other_top, !symmetric);
  restart(symmetric, made_there);
  reopen_all(made_there);
  EXPECT_TRUE(!symmetric || refused > 0) << "no random case sets hands alike apart";
}

// A key's locks of one node on cards alike each hold on the hands that they name. Under symmetry, where two of them set
// hands alike apart, the later wins for those hands alone; without it each is exact. The solve reads so again in a
// process with the other setting.
TEST_P(EditUnderTheOtherSettingTest, AKeysLocksOnCardsAlikeHoldAndTheLaterWinsOnlyForHandsAlike) {
  const bool symmetric = GetParam();
  OwnHost own(symmetric);
  const Player& player = own.Player;
  CompoundTaskKeyDto key = EditsKey();
  key.Locks =
      Locks{LockEntryDto{kTurn.Node, "Qd", {{{"AdKd", PocketEntryDto{{{1, 0}}}}, {"QhJh", PocketEntryDto{{{0, 1}}}}}}},
            LockEntryDto{kTurn.Node, "Qh", {{{"AhKh", PocketEntryDto{{{0.5, 0.5}}}}}}}};
  const SolutionReader solve{player, player.Solve(key).Id};
  const std::vector<std::tuple<std::string, std::string, std::vector<double>>> played = {
      {"Qd", "AdKd", symmetric ? std::vector{0.5, 0.5} : std::vector{1.0, 0.0}},
      {"Qd", "QhJh", {0, 1}},
      {"Qh", "AhKh", {0.5, 0.5}}};
  const auto locked_nodes = [&](const std::string& runouts) {
    return player.Call("GetStructureRanges", {GetStructureRangesApi::Input{solve.Id, runouts}})
        .As<GetStructureRangesApi::Result>()
        .Locked.value()
        .size();
  };
  const auto expect_played = [&] {
    for (const auto& [card, pocket, strategy] : played) {
      SCOPED_TRACE(card + " " + pocket);
      const Side side = solve.Node({kTurn.Node, card}).OOP;
      EXPECT_TRUE(side.IsLocked);
      EXPECT_THAT(side.Pockets.at(pocket).Probabilities.value(), Pointwise(DoubleNear(1e-3), strategy));
    }
    // Under symmetry the card alike is locked as well; on other cards nothing is.
    EXPECT_EQ(solve.Node({kTurn.Node, "Qc"}).OOP.IsLocked, symmetric);
    EXPECT_EQ(locked_nodes("Qc"), symmetric ? 1 : 0);
    EXPECT_EQ(locked_nodes("Qd"), 1);
    EXPECT_EQ(locked_nodes("Kh"), 0);
    EXPECT_FALSE(solve.Node({kTurn.Node, "Kh"}).OOP.IsLocked);
  };
  expect_played();
  own.Machine.AwaitKept(std::span(&solve.Id, 1));
  own.Machine.WriteSettings(SettingsWith(!symmetric));
  own.Host.Restart();
  player.Await(player.Begin("CalculateHistory", {solve.Id, 0}));
  SCOPED_TRACE("reopened under the other setting");
  expect_played();
}

INSTANTIATE_TEST_SUITE_P(BySourcesSetting, EditUnderTheOtherSettingTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Symmetric" : "Plain"; });

// An earlier version saved an edit made under the other setting with another symmetry than its source, and such files
// keep their form. The edit cannot be read inside that source, so it shows its subtree alone, as if the source were
// lost, and the source reads as it was solved: neither answers with a failure, under either setting.
TEST_F(EditStrategyTest, AnEditSavedWithAnotherSymmetryThanItsSourceShowsItsSubtreeAlone) {
  OwnHost own(false);
  OwnHost symmetric(true);
  Host& host = own.Host;
  const Player& player = own.Player;
  const Place turn{"F:c:c:T", "Qh"};
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader edit = SecondActionAt(top, turn, kOopPockets);
  const Pair<Side> made = edit.Node(turn);
  const Pair<double> evs = EvsOf(edit);
  const SolutionReader symmetric_top{symmetric.Player, symmetric.Player.Solve(EditsKey()).Id};
  const Pair<Side> symmetric_flop = symmetric_top.Node({"F", ""});
  ASSERT_EQ(symmetric.Machine.SavedSolutions().size(), 1);
  // One user's key has one file name on every machine.
  const std::filesystem::path symmetric_file = symmetric.Machine.SavedSolutions().front();
  const std::filesystem::path source_file = own.Machine.StorageFolder() / symmetric_file.filename();
  ASSERT_TRUE(std::filesystem::exists(source_file));
  host.Stop();
  std::filesystem::copy_file(symmetric_file, source_file, std::filesystem::copy_options::overwrite_existing);

  for (const bool setting : {false, true}) {
    SCOPED_TRACE(setting ? "opened with symmetry" : "opened without");
    own.Machine.WriteSettings(SettingsWith(setting));
    host.Restart();
    const HistoryRecordDto reopened = player.Await(player.Begin("CalculateHistory", {edit.Id, 0}));
    EXPECT_NEAR(reopened.IpEv.value_or(NAN), evs.IP, 1e-5);
    ExpectSameNode(edit.Node(turn), made, kRounding);
    for (const Place& outside : {Place{"F", ""}, Place{"F:c", ""}}) {
      EXPECT_EQ(edit.Ask("GetAggregatedNodeInfo", outside).ErrorCode(), "QD2010") << outside;
    }
    player.Await(player.Begin("CalculateHistory", {top.Id, 0}));
    ExpectSameNode(top.Node({"F", ""}), symmetric_flop, kRounding);
  }
}

// An edit shows the rest of the game from its source, so the source's solution stays while the edit may be opened
// again, and the edit answers alike in the process that was asked to delete it and in the next. Once the edit's own
// solution is deleted, the source's can be too.
TEST_F(EditStrategyTest, TheSourceOfAnEditIsDeletedOnlyAfterTheEdit) {
  OwnHost own(false);
  Host& host = own.Host;
  const Player& player = own.Player;
  const Place river{"F:c:c:T:c:c:R", "Qh3d"};
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader a = SecondActionAt(top, river, kOopPockets);
  const SolutionReader b = SecondActionAt(a, {river.Node, "Qh3c"}, kOopPockets);
  const Pair<Side> edited = b.Node(river);
  const Pair<double> evs = EvsOf(b);
  ASSERT_TRUE(edited.OOP.IsLocked);
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 3);

  EXPECT_EQ(player.Call("Delete", {a.Id}), kFalse);
  EXPECT_EQ(player.Call("Delete", {b.Id}), kTrue);
  const auto expect_as_made = [&] {
    ExpectSameNode(b.Node(river), edited, kRounding);
    EXPECT_NEAR(EvsOf(b).IP, evs.IP, 1e-5);
    EXPECT_NEAR(EvsOf(b).OOP, evs.OOP, 1e-5);
  };
  expect_as_made();
  host.Restart();
  player.Await(player.Begin("CalculateHistory", {b.Id, 0}));
  expect_as_made();

  // Solved again, the edit has its saved solution again, until it is deleted while it is still in memory.
  EXPECT_EQ(player.Call("Delete", {a.Id}), kFalse);
  EXPECT_EQ(player.Call("Delete", {b.Id}), kTrue);
  EXPECT_EQ(player.Call("Delete", {a.Id}), kTrue);
  EXPECT_EQ(own.Machine.SavedSolutions().size(), 1);
  expect_as_made();
  host.Restart();
  player.Call("GetHistory");  // Lists the deleted edit in this process too.
  EXPECT_EQ(player.Call("Delete", {a.Id}), kTrue);
}

// An edit read back from its file through the solution that it was made in, and deleted then, is saved again once it
// is asked for, as any solution is: what reads finished is on disk.
TEST_F(EditStrategyTest, AnEditReadBackAndDeletedIsSavedAgainWhenAskedFor) {
  OwnHost own(false);
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader a = SecondActionAt(top, {"F:c:c:T:c:c:R", "Qh3d"}, kOopPockets);
  const Pair<double> evs = EvsOf(a);
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 2);
  own.Host.Restart();
  player.Await(player.Begin("CalculateHistory", {a.Id, 0}));

  ASSERT_EQ(player.Call("Delete", {a.Id}), kTrue);
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 1);
  EXPECT_NE(AnsweredEntry(player.Call("CalculateHistory", {a.Id, 0})).HistoryStatus, "Finished");
  EXPECT_NE(player.Await(a.Id).FileSize, std::nullopt);
  EXPECT_EQ(own.Machine.SavedSolutions().size(), 2);
  EXPECT_NEAR(EvsOf(a).IP, evs.IP, 1e-5);
}

// A process of the same user that shares the folder, and listed the history before the edit was made, learns of the
// edit from the user's records, and so answers Delete of the source as the process that made the edit does.
TEST_F(EditStrategyTest, AnotherProcessKeepsTheSourceOfAnEditMadeSinceItListedTheHistory) {
  OwnHost own(false);
  const Player& player = own.Player;
  Host other_host(own.Machine);
  const Player other(other_host, own.Machine.SessionOf());
  const Place river{"F:c:c:T:c:c:R", "Qh3d"};
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const SolutionReader a = SecondActionAt(top, river, kOopPockets);
  other.Call("GetHistory");
  const SolutionReader b = SecondActionAt(a, {river.Node, "Qh3c"}, kOopPockets);
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 3);

  other.Call("GetHistory");
  for (const Player* asked : {&other, &player}) EXPECT_EQ(asked->Call("Delete", {a.Id}), kFalse);
  EXPECT_EQ(own.Machine.SavedSolutions().size(), 3);
  EXPECT_EQ(player.Call("Delete", {b.Id}), kTrue);
  EXPECT_EQ(other.Call("Delete", {a.Id}), kTrue);
  EXPECT_EQ(own.Machine.SavedSolutions().size(), 1);
  EXPECT_EQ(other_host.Stop(), 0);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

/// An edit, and what it showed while its source was there.
struct MadeEdit {
  SolutionReader Reader;
  std::vector<Place> Inside, Outside;
  Place Cards;  ///< A node whose cards lead out of the subtree too.
  Pair<double> Evs{};
  std::vector<Pair<Side>> Made{};  ///< Of the places inside.
};

// Without the solution that it was made inside, an edit has nothing but its own subtree to show: the rest is neither
// the source's nor anybody else's, so there it answers as a sibling does, in every view. So it is whether the source's
// file is missing, cut short or damaged anywhere, and once the whole line is deleted and the edit is solved again
// alone; the edit's own subtree reads as it was made, and the edit keeps the figures of the whole game that it was
// solved with.
TEST_F(EditStrategyTest, AnEditWhoseSourceIsLostShowsOnlyItsSubtree) {
  OwnHost own(false);
  Host& host = own.Host;
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 1);
  const std::filesystem::path source_file = own.Machine.SavedSolutions().front();
  const Place turn{"F:c:c:T", "Qh"};
  std::vector<MadeEdit> edits;
  edits.push_back({SecondActionAt(top, {"F:c", ""}, kIpPockets),
                   {{"F:c", ""}, {"F:c:500b", ""}},
                   {{"F", ""}, {"F:500b", ""}},
                   {"F:500b:c:T", ""}});
  edits.push_back({SecondActionAt(top, turn, kOopPockets),
                   {turn, {"F:c:c:T:c", "Qh"}, {"F:c:c:T:c:c:R", "Qh3d"}},
                   {{"F", ""}, {"F:c", ""}, {turn.Node, "Qd"}},
                   turn});
  // Where the solution keeps summaries of the rivers, those outside are missing from them.
  const Place river{"F:c:c:T:c:c:R", "Qh3d"};
  edits.push_back({SecondActionAt(top, river, kOopPockets),
                   {river},
                   {{"F:c:c:T:c", "Qh"}, {river.Node, "Qh3c"}},
                   {river.Node, "Qh"}});
  // The record of a finished edit names a saved file, and holds the figures of the whole game before the file lands, so
  // a host that stops at once leaves them behind.
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 4);
  const auto items = FromJsonText<ResultWithMetaDto<std::vector<HistoryItemDto>>>(own.Machine.HistoryItemsOf());
  for (MadeEdit& edit : edits) {
    const auto item = std::ranges::find(items.value().Content.value(), edit.Reader.Id, &HistoryItemDto::Id);
    ASSERT_NE(item, items.value().Content.value().end());
    ASSERT_TRUE(item->IpEv && item->OopEv) << "The record lacks the edit's figures";
    edit.Evs = {*item->IpEv, *item->OopEv};
    EXPECT_NEAR(EvsOf(edit.Reader).IP, edit.Evs.IP, 1e-5);
    for (const Place& place : edit.Inside) edit.Made.push_back(edit.Reader.Node(place));
    for (const Place& place : edit.Outside) ExpectSameNode(edit.Reader.Node(place), top.Node(place), kRounding);
    ASSERT_EQ(edit.Reader.Ask("GetAggregatedRunoutsInfo", edit.Cards).ErrorCode(), "");
  }
  const auto expect_subtree_alone = [&](const MadeEdit& edit) {
    const HistoryRecordDto reopened = player.Await(player.Begin("CalculateHistory", {edit.Reader.Id, 0}));
    for (const HistoryRecordDto& record : {reopened, RecordOf(edit.Reader)}) {
      EXPECT_EQ(record.HistoryStatus, "Finished");
      EXPECT_NEAR(record.IpEv.value_or(NAN), edit.Evs.IP, 1e-5);
      EXPECT_NEAR(record.OopEv.value_or(NAN), edit.Evs.OOP, 1e-5);
    }
    for (size_t i = 0; i < edit.Inside.size(); ++i) {
      SCOPED_TRACE(edit.Inside[i]);
      ExpectSameNode(edit.Reader.Node(edit.Inside[i]), edit.Made[i], kRounding);
    }
    for (const Place& place : edit.Outside) {
      EXPECT_EQ(edit.Reader.Ask("GetAggregatedNodeInfo", place).ErrorCode(), "QD2010") << place;
    }
    EXPECT_EQ(edit.Reader.Ask("GetAggregatedRunoutsInfo", edit.Cards).ErrorCode(), "QD2010") << edit.Cards;
  };

  const std::string bytes = ReadBytes(source_file);
  const auto flipped_at = [&](size_t percent) {
    std::string damaged = bytes;
    for (size_t at = bytes.size() * percent / 100, end = at + 64; at < end; ++at) damaged[at] = ~damaged[at];
    return damaged;
  };
  const std::pair<const char*, std::optional<std::string>> losses[] = {
      {"removed", std::nullopt},           {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"flipped at 2 %", flipped_at(2)},   {"flipped at 10 %", flipped_at(10)},
      {"flipped at 50 %", flipped_at(50)}, {"flipped at 90 %", flipped_at(90)}};
  for (const auto& [name, left] : losses) {
    SCOPED_TRACE(name);
    host.Stop();
    std::filesystem::remove(source_file);
    if (left) std::ofstream(source_file, std::ios::binary) << *left;
    host.Restart();
    for (const MadeEdit& edit : edits) expect_subtree_alone(edit);
  }

  SCOPED_TRACE("deleted");
  host.Stop();
  std::ofstream(source_file, std::ios::binary) << bytes;
  host.Restart();
  player.Call("GetHistory");
  for (const MadeEdit& edit : edits) EXPECT_EQ(player.Call("Delete", {edit.Reader.Id}), kTrue);
  EXPECT_EQ(player.Call("Delete", {top.Id}), kTrue);
  host.Restart();
  player.Call("GetHistory");
  for (const MadeEdit& edit : edits) expect_subtree_alone(edit);
}

// An edit that never ran inside its source has no figures of the whole game to keep, and once that source is deleted
// and out of memory, or its file is damaged, nothing can give them: its solve is refused rather than shown finished
// without them, in this process and the next.
TEST_F(EditStrategyTest, AnEditThatNeverRanInsideItsLostSourceIsRefused) {
  for (const bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted" : "damaged");
    OwnHost own(false);
    const Player& player = own.Player;
    const SolutionReader top{player, player.Solve(EditsKey()).Id};
    ASSERT_EQ(own.Machine.SavedSolutions().size(), 1);
    const std::filesystem::path source_file = own.Machine.SavedSolutions().front();
    ASSERT_EQ(own.Host.Call("UserStop", {own.Machine.SessionOf(), nullptr}), kTrue);
    const Guid edit = NeverRunEdit(top, {"F:c", ""}, kIpPockets);
    // The next processes know the edit by its record alone.
    own.Machine.AwaitKept(std::vector{top.Id, edit});
    if (deleted) {
      EXPECT_EQ(player.Call("Delete", {top.Id}), kTrue);
    }
    ASSERT_EQ(own.Host.Call("UserStart", {own.Machine.SessionOf(), "", nullptr}), kTrue);
    own.Host.Stop();
    if (!deleted) {
      // The listing still shows the source finished: only reading it back finds the damage.
      std::string bytes = ReadBytes(source_file);
      for (size_t at = bytes.size() / 2, end = at + 64; at < end; ++at) bytes[at] = ~bytes[at];
      std::ofstream(source_file, std::ios::binary) << bytes;
    }

    for (int process = 0; process < 2; ++process) {
      own.Host.Restart();
      player.Call("GetHistory");
      ExpectRefusedAsLost(player, edit);
    }
    // The next process tells the refusal from the record alone: the one that this process accessed, not an earlier.
    const DateTime accessed = player.Entry(edit).Accessed.value();
    own.Machine.AwaitKept(std::span(&edit, 1), [&](const HistoryItemDto& item) {
      return item.ErrorCode == "QD3000" && item.Accessed >= accessed;
    });
    own.Host.Restart();
    player.Call("GetHistory");
    const HistoryRecordDto listed = RecordOf({player, edit});
    EXPECT_EQ(listed.HistoryStatus, "Failed");
    EXPECT_EQ(listed.ErrorCode, "QD3000");
  }
}

// An edit that never ran has the figures of the whole game only from its source. Once the source's file is gone, the
// next process that solves the source again, or has it queued, makes the edit wait for it, and the edit then finishes
// with those figures and the whole game to show.
TEST_F(EditStrategyTest, AnEditThatNeverRanWaitsForItsSourceToBeSolvedAgain) {
  OwnHost own(false);
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 1);
  const std::filesystem::path source_file = own.Machine.SavedSolutions().front();
  const Pair<double> solved = EvsOf(top);
  ASSERT_EQ(own.Host.Call("UserStop", {own.Machine.SessionOf(), nullptr}), kTrue);
  const std::vector<Guid> edits{NeverRunEdit(top, {"F:c", ""}, kIpPockets),
                                NeverRunEdit(top, {"F:c", ""}, "KK,JJ,88,AJs,KQs")};
  own.Machine.AwaitKept(std::vector{top.Id, edits[0], edits[1]});
  ASSERT_EQ(own.Host.Call("UserStart", {own.Machine.SessionOf(), "", nullptr}), kTrue);
  const auto calculate = [&](const Guid& id) {
    return player.Call("CalculateHistory", {id, 0}).As<SolverStaticDto>().HistoryRecord.value().HistoryStatus;
  };

  const auto expect_whole_game = [&](const Guid& edit) {
    const HistoryRecordDto ended = AwaitFigures(player, edit);
    // The edit changes IP's play at F:c only, so the game's value moves, though not far.
    EXPECT_NEAR(*ended.IpEv + *ended.OopEv, solved.IP + solved.OOP, kAccuracy);
    const SolutionReader reader{player, edit};
    for (const Place& place : {Place{"F", ""}, {"F:c", ""}}) {
      EXPECT_TRUE(std::isfinite(reader.Node(place).OOP.Total.Ev)) << place;
    }
  };
  const auto lose_source = [&] {
    own.Host.Stop();
    ASSERT_TRUE(std::filesystem::remove(source_file));
    own.Host.Restart();
    player.Call("GetHistory");
  };

  SCOPED_TRACE("solved again");
  lose_source();
  player.Begin("CalculateHistory", {top.Id, 0});
  EXPECT_EQ(calculate(edits[0]), "Enqueued");
  EXPECT_NE(player.Entry(top.Id).HistoryStatus, "Finished") << "The source was solved before the edit was asked for";
  expect_whole_game(edits[0]);
  EXPECT_EQ(player.Await(top.Id).HistoryStatus, "Finished");

  SCOPED_TRACE("queued behind another solve");
  lose_source();
  const Guid other = player.Begin("Calculate", {SymmetricKey("9h9d4c")});
  EXPECT_EQ(player.Begin("QueueHistory", {top.Id}), top.Id);
  EXPECT_EQ(player.Entry(top.Id).HistoryStatus, "Enqueued");
  EXPECT_EQ(calculate(edits[1]), "Enqueued");
  expect_whole_game(edits[1]);
  EXPECT_EQ(player.Await(other).HistoryStatus, "Finished");
  EXPECT_EQ(player.Await(top.Id).HistoryStatus, "Finished");

  // Both read the same in the next process.
  own.Host.Restart();
  player.Call("GetHistory");
  for (const Guid& edit : edits) {
    player.Begin("CalculateHistory", {edit, 0});
    expect_whole_game(edit);
  }
}

// In a line T, B, C where B ran inside T and C never ran inside B, C's figures of the whole game come through B from T.
// Once T's file is gone nothing can give them, and C is refused, until T is solved again: then C waits for it.
TEST_F(EditStrategyTest, AnEditThatNeverRanBelowALineThatLostItsTopWaitsForTheTopOrIsRefused) {
  OwnHost own(false);
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  ASSERT_EQ(own.Machine.SavedSolutions().size(), 1);
  const std::filesystem::path source_file = own.Machine.SavedSolutions().front();
  // Part of IP's range, so that the turn below is still reached.
  const SolutionReader middle = SecondActionAt(top, {"F:c", ""}, "KK,JJ,88,AJs,KQs");
  const Pair<double> middle_evs = EvsOf(middle);
  const Place turn{"F:c:c:T", "Qh"};
  ASSERT_EQ(own.Host.Call("UserStop", {own.Machine.SessionOf(), nullptr}), kTrue);
  const Guid bottom = NeverRunEdit(middle, turn, kOopPockets);
  own.Machine.AwaitKept(std::vector{top.Id, middle.Id, bottom});
  ASSERT_EQ(own.Host.Call("UserStart", {own.Machine.SessionOf(), "", nullptr}), kTrue);
  own.Host.Stop();
  ASSERT_TRUE(std::filesystem::remove(source_file));

  for (int process = 0; process < 2; ++process) {
    own.Host.Restart();
    player.Call("GetHistory");
    ExpectRefusedAsLost(player, bottom);
    // The middle ran, and keeps its figures.
    const HistoryRecordDto kept = player.Await(player.Begin("CalculateHistory", {middle.Id, 0}));
    EXPECT_NEAR(kept.IpEv.value_or(NAN), middle_evs.IP, 1e-5);
  }

  player.Begin("CalculateHistory", {top.Id, 0});
  player.Begin("CalculateHistory", {bottom, 0});
  const HistoryRecordDto solved = AwaitFigures(player, bottom);
  EXPECT_NEAR(*solved.IpEv + *solved.OopEv, middle_evs.IP + middle_evs.OOP, kAccuracy);
  EXPECT_GT(std::abs(*solved.OopEv - middle_evs.OOP), 1e-3) << "The bottom's own gain at the turn is left out";
  EXPECT_TRUE(std::isfinite(SolutionReader(player, bottom).Node({"F", ""}).OOP.Total.Ev));
}

// An edit that waits for its source to be solved again does not wait for a source that is given up: it is refused as
// lost, without being asked again.
TEST_F(EditStrategyTest, AnEditWaitingForItsSourceIsRefusedOnceTheSourceIsCancelled) {
  OwnHost own(false);
  const Player& player = own.Player;
  const SolutionReader top{player, player.Solve(EditsKey()).Id};
  const std::filesystem::path source_file = own.Machine.SavedSolutions().at(0);
  ASSERT_EQ(own.Host.Call("UserStop", {own.Machine.SessionOf(), nullptr}), kTrue);
  const Guid edit = NeverRunEdit(top, {"F:c", ""}, kIpPockets);
  own.Host.Stop();
  ASSERT_TRUE(std::filesystem::remove(source_file));
  own.Host.Restart();
  player.Call("GetHistory");

  // Stopped, so that the source cannot be solved before it is cancelled; the refusal needs no start.
  ASSERT_EQ(own.Host.Call("UserStop", {own.Machine.SessionOf(), nullptr}), kTrue);
  player.Begin("CalculateHistory", {top.Id, 0});
  EXPECT_EQ(player.Call("CalculateHistory", {edit, 0}).As<SolverStaticDto>().HistoryRecord.value().HistoryStatus,
            "Enqueued");
  EXPECT_EQ(player.Call("Cancel", {top.Id}), kTrue);
  AwaitRefusedAsLost(player, edit);
}

// An edit below a node shows the rest of the game from its source's solution, so it waits for that to be finished. The
// source goes on meanwhile, running, paused or queued.
TEST_F(EditStrategyTest, AnEditInsideAnUnfinishedSolveIsRefusedAndTheSolveGoesOn) {
  const Place root{"F:c:c:T", "Qh"};
  CompoundTaskKeyDto endless = SymmetricKey("9h9d5c");
  endless.TargetExploitability = "0.0000001%";
  const auto has_begun = [](const HistoryRecordDto& entry) { return entry.Time > 3; };
  const SolutionReader running{player_, player_.Await(player_.Begin("Calculate", {endless}), has_begun).Id};
  const auto edit_inside = [&](const SolutionReader& source) {
    Locks locks = PathTo(root, source);
    locks.push_back(LockEntryDto{root.Node, root.Runouts, {{{kOopPockets, PocketEntryDto{{{0, 1}}, "user"}}}}});
    return player_.Call("EditStrategy", {EditStrategyApi::Input{source.Id, locks}});
  };
  const size_t entries = player_.Poll().History.value().size();
  EXPECT_EQ(edit_inside(running).ErrorCode(), "QD3000");
  AwaitProgress(player_, running.Id);

  ASSERT_EQ(player_.Call("Stop", {running.Id}), kTrue);
  player_.Await(running.Id, "Ready");
  const Reply refusal = edit_inside(running);
  EXPECT_EQ(refusal.ErrorCode(), "QD3000");
  EXPECT_THAT(refusal.Content, testing::Optional(testing::HasSubstr("edit it once it is Finished")));
  EXPECT_EQ(player_.Entry(running.Id).HistoryStatus, "Ready");
  EXPECT_EQ(player_.Poll().History.value().size(), entries) << "A refused edit leaves no entry";
  ASSERT_EQ(host_.Call("Start", {running.Id, session_, nullptr}), kTrue);
  AwaitProgress(player_, running.Id);

  // Queued behind the endless solve, and edited on a lone lock, which solves the whole game: the edit is solved now,
  // and the queued entry later, each with its values.
  const Guid queued = player_.Begin("Queue", {SymmetricKey("9h9d6c")});
  EXPECT_EQ(player_.Entry(queued).HistoryStatus, "Enqueued");
  const Guid edit =
      player_.Begin("EditStrategy", {EditStrategyApi::Input{queued, {{Lock({"F:c", ""}, kIpPockets, {0, 1})}}}});
  player_.Await(edit);
  // The endless solve that the edit pushed aside would come first again.
  EXPECT_EQ(player_.Call("Cancel", {running.Id}), kTrue);
  const HistoryRecordDto source = player_.Await(queued);
  for (const HistoryRecordDto& entry : {player_.Entry(edit), source}) {
    EXPECT_TRUE(entry.IpEv && std::isfinite(*entry.IpEv) && entry.OopEv && std::isfinite(*entry.OopEv))
        << ToJsonText(entry);
  }

  // Now that the source is finished, an edit inside it answers for the whole game.
  const SolutionReader finished{player_, queued};
  const SolutionReader inside = SecondActionAt(finished, root, kOopPockets);
  EXPECT_TRUE(RecordOf(inside).IpEv && RecordOf(inside).OopEv);
  for (const Place& place : {Place{"F", ""}, {"F:c", ""}}) {
    EXPECT_TRUE(std::isfinite(inside.Node(place).OOP.Total.Ev)) << place;
  }
}

TEST_F(EditStrategyTest, ALoneLockByCategorySolvesTheWholeGame) {
  const Place turn{"F:c:c:T:c", "2h"};
  const SolutionReader edited = Edit(parent_, {Lock({"F:c", ""}, "Two Pair", {1, 0})});
  const HistoryRecordDto record = RecordOf(edited);
  EXPECT_EQ(record.SourceId, std::nullopt);
  EXPECT_EQ(record.ParentId, parent_.Id);
  EXPECT_EQ(record.Key.value().Task.value().Roots, std::nullopt);
  EXPECT_GT(record.OopEv.value(), RecordOf(parent_).OopEv.value() - kAccuracy);
  const Side flop = edited.Node({"F:c", ""}).IP;
  EXPECT_EQ(flop.Categories.at("Two Pair").size(), 21);
  ExpectPlays(flop, flop.Categories.at("Two Pair"), {1, 0});

  // The locked solve is a parent like any other.
  Locks locks = PathTo(turn, edited);
  locks.push_back(Lock(turn, "Flush Draw", {0.5, 0.5}));
  const SolutionReader nested = Edit(edited, locks);
  const Side side = nested.Node(turn).IP;
  EXPECT_THAT(side.Categories.at("Flush Draw"), testing::Contains("KhQh"));
  ExpectPlays(side, side.Categories.at("Flush Draw"), {0.5, 0.5});
  ExpectSameNode(nested.Node({"F:500b", ""}), edited.Node({"F:500b", ""}), kRounding);
}

}  // namespace
}  // namespace quandrel::harness
