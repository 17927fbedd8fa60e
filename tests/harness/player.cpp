/*
 * Drives a host on behalf of one session: it adds the session to each call, begins solves and
 * polls until an entry reaches a wanted state. `Await` asks through `Entry`, which fetches a new
 * listing every time, so nothing is cached between rounds.
 */
#include "harness/player.h"

#include <thread>

namespace quandrel::harness {
namespace {

constexpr std::chrono::milliseconds kPollPeriod{10};

struct Solution {
  HistoryRecordDto HistoryRecord;

  BOOST_DESCRIBE_CLASS(Solution, (), (HistoryRecord), (), ())
};

}  // namespace

Reply Player::Call(std::string_view name, std::vector<Argument> arguments) const {
  arguments.push_back(session_);
  return host_.Call(name, arguments);
}

Guid Player::Begin(std::string_view name, std::vector<Argument> arguments) const {
  return Call(name, std::move(arguments)).As<Solution>().HistoryRecord.Id;
}

// An id that is not listed raises, which also ends an `Await`: it does not wait for an entry to
// appear.
HistoryRecordDto Player::Entry(const Guid& id) const {
  const PollApi::Result poll = Poll();
  for (const HistoryRecordDto& entry : poll.History.value()) {
    if (entry.Id == id) return entry;
  }
  throw KeyNotFoundException(id.ToString());
}

HistoryRecordDto Player::Await(const Guid& id, FunctionRef<bool(const HistoryRecordDto&)> condition) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (true) {
    HistoryRecordDto entry = Entry(id);
    // The condition comes before the check for failure, so a test can wait for the status "Failed"
    // itself. It also comes before the deadline, so a last poll that succeeds late still counts.
    if (condition(entry)) return entry;
    if (entry.HistoryStatus == "Failed") throw InvalidOperationException("The solve failed: " + ToJsonText(entry));
    if (std::chrono::steady_clock::now() > deadline) throw TimeoutException("Gave up on " + ToJsonText(entry));
    std::this_thread::sleep_for(kPollPeriod);
  }
}

HistoryRecordDto Player::Await(const Guid& id, std::string_view status) const {
  return Await(id, [&](const HistoryRecordDto& entry) { return entry.HistoryStatus == status; });
}

}  // namespace quandrel::harness
