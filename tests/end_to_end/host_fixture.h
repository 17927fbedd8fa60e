#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "domain/api/solver_static.h"
#include "domain/task/compound_task_key_dto.h"
#include "harness/player.h"
#include "support/spots.h"

namespace quandrel::harness {

inline const Reply kTrue{200, "true"};
inline const Reply kFalse{200, "false"};
inline const Reply kNothing{200};

/// Matches a reply of status 500 whose reason has this text.
inline auto FailedWith(const std::string& text) {
  return testing::FieldsAre(500, testing::Optional(testing::HasSubstr(text)));
}

/// Few pockets, one bet size and three interchangeable suits, so it is solved in a moment.
inline CompoundTaskKeyDto SmallKey() {
  return *FromJsonText<CompoundTaskKeyDto>(R"({"targetExploitability": "2%", "task": {
      "flop": "Qs7s2s", "stacks": 1400, "preflopBet": 400, "deadPot": 200, "oopRange": "AA,AQs,T9s",
      "ipRange": "KK,77,KQs,65s", "rules": [{"state": "Bet", "actions": ["100%"]}]}})");
}

/// SmallKey on another flop, with a target that no solve reaches.
inline CompoundTaskKeyDto EndlessKey() {
  CompoundTaskKeyDto key = SmallKey();
  key.Task->Flop = "Qh9h5h";
  key.TargetExploitability = "0.0000001%";
  return key;
}

/// The entry as the answer of an export that answers with a solution, such as Calculate, shows it.
inline HistoryRecordDto AnsweredEntry(const Reply& reply) { return reply.As<SolverStaticDto>().HistoryRecord.value(); }

/// Waits for iterations beyond those that the entry has had so far.
inline void AwaitProgress(const Player& player, const Guid& id) {
  const int iterations = player.Entry(id).Time.value_or(0);
  player.Await(id, [&](const HistoryRecordDto& entry) { return entry.Time > iterations; });
}

/// A host on a machine of its own, which must end cleanly and without having printed anything.
class HostTest : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(host_.Stop(), 0);
    EXPECT_EQ(host_.Output(), "");
  }

  /// From now on the host's address space may grow by `bytes` at most, so that work that outgrows them fails in the
  /// host rather than taking the machine's memory.
  void LimitGrowth(rlim_t bytes) const {
    rlimit usual{};
    ASSERT_EQ(prlimit(host_.ProcessId(), RLIMIT_AS, nullptr, &usual), 0);
    const rlimit limit{std::min(host_.Status().VirtualBytes + bytes, usual.rlim_max), usual.rlim_max};
    ASSERT_EQ(prlimit(host_.ProcessId(), RLIMIT_AS, &limit, nullptr), 0);
  }

  /// Waits until the entry is finished with the machine's only file, which holds its solution, and gives the entry.
  HistoryRecordDto AwaitOnlyFile(const Player& player, const Guid& id) const {
    const HistoryRecordDto entry = player.Await(id, [&](const HistoryRecordDto& entry) {
      return entry.HistoryStatus == "Finished" && !machine_.SavedSolutions().empty();
    });
    EXPECT_EQ(machine_.SavedSolutions().size(), 1);
    EXPECT_EQ(entry.FileSize, std::filesystem::file_size(machine_.SavedSolutions().at(0)));
    return entry;
  }

  Machine machine_;
  Host host_{machine_};
  const Player player_{host_, machine_.SessionOf(0)};
  const Player other_{host_, machine_.SessionOf(1)};
  const std::string& session_ = player_.Session();
};

}  // namespace quandrel::harness
