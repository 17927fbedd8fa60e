#include "domain/api/calculate_batch.h"
#include "domain/api/edit_strategy.h"
#include "domain/api/solver_static.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::HasSubstr;

constexpr char kTurnNode[] = "F:c:c:T";
constexpr char kField[] = "locks[F:c:c:T].runouts";

/// Runouts that would lock every turn or none: a token for no card, one card twice, a river card at a turn node, and a
/// card of the flop Qs7s2s.
const char* const kWrongRunouts[] = {"kh", "KH", "Kx", "Xx", "1h", "Kh|Kh", "KhKh", "Kh,2c", "7s"};

LockEntryDto TurnLock(const std::string& runouts) {
  return {kTurnNode, runouts, {{{"AA", PocketEntryDto{{{1, 0}}, "manual"}}}}};
}

CompoundTaskKeyDto Locked(const std::string& runouts) {
  CompoundTaskKeyDto key = SmallKey();
  key.Locks = {{TurnLock(runouts)}};
  return key;
}

class LockRunoutsTest : public HostTest {};

TEST_F(LockRunoutsTest, AnEditWhoseRunoutsAreNotTheNodesCardsIsRefusedAndNamed) {
  const Guid solved = player_.Solve(SmallKey()).Id;
  for (const char* runouts : kWrongRunouts) {
    EXPECT_THAT(player_.Call("EditStrategy", {EditStrategyApi::Input{solved, {{TurnLock(runouts)}}}}),
                FailedWith(kField))
        << runouts;
  }
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::SizeIs(1)));

  const Guid edited = player_.Begin("EditStrategy", {EditStrategyApi::Input{solved, {{TurnLock("Kh")}}}});
  EXPECT_EQ(player_.Await(edited).ErrorCode, std::nullopt);
}

TEST_F(LockRunoutsTest, AKeysLocksThatAreNotTheirNodesCardsAreRefusedWithTheirReason) {
  for (const char* runouts : kWrongRunouts) {
    if (std::string_view(runouts) == "Kh,2c") continue;  // Only the tree shows that the node is on the turn.
    EXPECT_THAT(player_.Call("Calculate", {Locked(runouts)}), FailedWith(std::string("\"") + runouts + "\""))
        << runouts;
  }
  CompoundTaskKeyDto batch = Locked("kh");
  batch.Task->Flop.reset();
  EXPECT_THAT(player_.Call("Queue", {Locked("Xx")}), FailedWith(kField));
  EXPECT_THAT(player_.Call("QueueBatch", {CalculateBatchApi::Input{"AsKd7c", batch}}), FailedWith(kField));
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::IsEmpty()));

  // Only the tree shows that the node is on the turn. Both wait for it, and the refusal has the catalogue's code.
  const std::string reason = "'Kh|2c' deals more cards than the Turn node F:c:c:T has: locks[F:c:c:T].runouts";
  for (const char* name : {"Calculate", "Queue"}) {
    const Reply refused = player_.Call(name, {Locked("Kh,2c")});
    EXPECT_EQ(refused.ErrorCode(), "QD3000") << name;
    EXPECT_THAT(refused.Content, testing::Optional(HasSubstr(reason))) << name;
  }
  EXPECT_EQ(player_.Solve(Locked("Kh")).ErrorCode, std::nullopt);

  // A batch's lock may fix a card that lies on one of its flops.
  CompoundTaskKeyDto batch_turn = Locked("Kh");
  batch_turn.Task->Flop.reset();
  EXPECT_EQ(player_.Call("QueueBatch", {CalculateBatchApi::Input{"AsKd7c KhQd2c", batch_turn}}).StatusCode, 200);
}

TEST_F(LockRunoutsTest, RunoutsThatCannotBeReadAreRefusedAlikeByAKeyAndAnEdit) {
  const Guid solved = player_.Solve(SmallKey()).Id;
  std::string long_text;
  for (int i = 0; i < 1000; ++i) long_text += "Kh";
  // The text as the message shows it: quoted, with what cannot be shown escaped.
  const std::pair<std::string, std::string> cases[] = {{"K h", R"("K h")"},
                                                       {"Kh\t", R"("Kh\t")"},
                                                       {"x", R"("x")"},
                                                       {"any", R"("any")"},
                                                       {"10h", R"("10h")"},
                                                       {"Qh\n3d", R"("Qh\n3d")"},
                                                       {"Qh|3d|5c", R"("Qh|3d|5c")"},
                                                       {"Qh3d5c", R"("Qh3d5c")"},
                                                       {"?|?3d", R"("?|?3d")"},
                                                       {std::string("Qh\0|3d", 6), R"("Qh\u0000|3d")"},
                                                       {long_text, '"' + long_text + '"'}};
  for (const auto& [runouts, shown] : cases) {
    SCOPED_TRACE(shown.substr(0, 20));
    const std::string reason = shown + " names no runout: write cards such as Kh, Kh|2c or ?|2c: " + kField;
    const Reply calculated = player_.Call("Calculate", {Locked(runouts)});
    EXPECT_THAT(calculated, FailedWith(reason));
    EXPECT_EQ(player_.Call("EditStrategy", {EditStrategyApi::Input{solved, {{TurnLock(runouts)}}}}), calculated);
    CompoundTaskKeyDto batch = Locked(runouts);
    batch.Task->Flop.reset();
    EXPECT_EQ(player_.Call("QueueBatch", {CalculateBatchApi::Input{"AsKd7c", batch}}), calculated);
  }
  EXPECT_THAT(player_.Poll().History, testing::Optional(testing::SizeIs(1)));
}

}  // namespace
}  // namespace quandrel::harness
