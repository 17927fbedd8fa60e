#include <signal.h>

#include <array>
#include <future>
#include <map>
#include <mutex>
#include <random>

#include "domain/api/calculate_batch.h"
#include "domain/api/edit_strategy.h"
#include "domain/api/get_buckets.h"
#include "domain/api/get_structure_ranges.h"
#include "domain/api/solver_static.h"
#include "end_to_end/solution_reader.h"
#include "support/soak.h"
#include "utilities/text/to_string.h"

namespace quandrel::harness {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::Each;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Key;
using testing::Not;
using testing::StartsWith;

constexpr int kCallers = 16;
constexpr auto kPatience = std::chrono::minutes(4);

const std::vector<Place> kPlaces{
    {"F", ""}, {"#", ""}, {"F:c", ""}, {"F:c:c:T", "2c"}, {"F:c:c:T", "Qs"}, {"F:x", ""}, {"F:c:c:T:c:c:R", "2c3d"}};
const std::vector<std::string> kFlops{"Qs7s2s", "Qh9h5h", "Kd8s3c", "Jc8d4h"};
const std::vector<std::string> kTargets{"2%", "1%", "0.0000001%"};
const std::vector<Text> kModes{std::nullopt, u"", u"Accurate", u"Performance", u"Stopped", u"StoppedExact", u"Report"};

/// What one caller draws from.
class Draw {
 public:
  Draw(uint64_t seed, std::span<const std::string> sessions) : random_(seed), sessions_(sessions) {}

  int Number(int count) { return std::uniform_int_distribution(0, count - 1)(random_); }
  bool Chance(int percent) { return Number(100) < percent; }

  template <class T>
  const T& Of(std::span<const T> items) {
    return items[Number(static_cast<int>(items.size()))];
  }

  const std::string& Session() { return Of(sessions_); }

  CompoundTaskKeyDto Key() {
    CompoundTaskKeyDto key = SmallKey();
    key.Task->Flop = Of<std::string>(kFlops);
    key.TargetExploitability = Of<std::string>(kTargets);
    return key;
  }

  Argument Mode() {
    const Text& mode = Of<Text>(kModes);
    return mode ? Argument(*mode) : Argument(nullptr);
  }
  const Place& Where() { return Of<Place>(kPlaces); }

 private:
  std::mt19937_64 random_;
  std::span<const std::string> sessions_;
};

/// Sixteen threads that call the exports which make, steer and read solutions, for two sessions at random, each with
/// the ids that replies have named so far. Every reply must be an envelope.
class Storm {
 public:
  Storm(const Host& host, std::vector<std::string> sessions) : host_(host), sessions_(std::move(sessions)) {}

  /// Gives what went wrong, in the order found.
  std::vector<std::string> Run(uint64_t seed, int calls_per_caller) {
    std::vector<std::future<void>> callers;
    for (int index = 0; index < kCallers; ++index) {
      callers.push_back(
          std::async(std::launch::async, [=, this] { Call(index, Draw(seed + index, sessions_), calls_per_caller); }));
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (auto& caller : callers) {
      if (caller.wait_until(deadline) == std::future_status::ready) continue;
      Note("Calls that did not return: " + JoinToString(InFlight(), ", "));
      kill(host_.ProcessId(), SIGKILL);  // Which ends them.
      break;
    }
    for (auto& caller : callers) caller.wait();
    return problems_;
  }

  /// The failures' reasons, each with the export that gave it and how often.
  const std::map<std::string, int>& Reasons() const { return reasons_; }

 private:
  void Call(int caller, Draw draw, int calls) {
    for (int call = 0; call < calls; ++call) {
      const auto [name, arguments] = Choose(draw);
      SetInFlight(caller, name);
      try {
        Check(name, host_.CallForText(name, arguments));
      } catch (const std::exception& failure) {
        Note(std::string(name) + ": " + failure.what());
        return;
      }
      SetInFlight(caller, "");
    }
  }

  std::pair<std::string_view, std::vector<Argument>> Choose(Draw& draw) {
    const std::string& session = draw.Session();
    const Guid id = AnId(draw);
    switch (draw.Number(22)) {
      case 0:
        return {"Calculate", {draw.Key(), session}};
      case 1:
        return {"Queue", {draw.Key(), session}};
      case 2:
        return {"CalculateHistory", {id, draw.Chance(50) ? 5 : 0, session}};
      case 3:
        return {"QueueHistory", {id, session}};
      case 4: {
        CompoundTaskKeyDto key = draw.Key();
        key.Task->Flop.reset();
        const std::string flops = draw.Of<std::string>(kFlops) + " " + draw.Of<std::string>(kFlops);
        return {draw.Chance(50) ? "CalculateBatch" : "QueueBatch", {CalculateBatchApi::Input{flops, key}, session}};
      }
      case 5: {
        const LockEntryDto lock{.NodeId = "F",
                                .Pockets = {{{"AA,AQs,T9s", PocketEntryDto{.Strategy = {{0.25, 0.75}}}}}}};
        return {"EditStrategy", {EditStrategyApi::Input{id, {{lock}}}, session}};
      }
      case 6:
        return {"Start", {id, session, draw.Mode()}};
      case 7:
        return {"Stop", {id, session}};
      case 8:
        return {"UserStart", {session, draw.Mode(), draw.Chance(50) ? Argument(id) : nullptr}};
      case 9:
        return {"UserStop", {session, draw.Chance(50) ? Argument(id) : nullptr}};
      case 10:
        return {"Cancel", {id, session}};
      case 11:
        return {"Delete", {id, session}};
      case 12:
        return {"Poll", {session, draw.Mode().Value ? Argument("2025-01-01T00:00:00+02:00") : nullptr}};
      case 13:
        return {"GetHistory", {session}};
      case 14:
        return {"GetSolverKey", {id, session}};
      case 15:
        return {"GetSolverStatic", {id, session}};
      case 16:
        return {"GetReport", {id, session}};
      case 17:
        return {"GetExploitabilityHistory", {id, session}};
      case 18: {
        const Place& place = draw.Where();
        return {"GetStructureRanges", {GetStructureRangesApi::Input{id, place.Runouts, draw.Chance(50)}, session}};
      }
      case 19: {
        const Place& place = draw.Where();
        return {"GetBuckets",
                {GetBucketsApi::Input{id, place.Node, draw.Chance(50) ? "IP" : "OOP", place.Runouts}, session}};
      }
      case 20:
        return {draw.Chance(50) ? "GetAggregatedNodeInfo" : "GetAggregatedRunoutsInfo",
                {NodeRequestDto{id, draw.Where().Node, draw.Where().Runouts}, session}};
      default:
        return {"SetPerformanceMode", {session, draw.Number(3)}};
    }
  }

  /// Mostly one that a reply has named, of either session.
  Guid AnId(Draw& draw) {
    const std::lock_guard lock(mutex_);
    if (ids_.empty() || draw.Chance(5)) return Guid::New();
    return draw.Of<Guid>(ids_);
  }

  void Check(std::string_view name, const std::string& text) {
    const std::optional<Reply> reply = FromJsonText<Reply>(text);
    if (!reply) return Note(std::string(name) + " gave no envelope: " + text);
    switch (reply->StatusCode) {
      case 200:
        return Learn(name, *reply);
      case 400:
      case 403:
        if (reply->ErrorCode().empty()) Note(std::string(name) + " gave no error code: " + text);
        return;
      case 500: {
        const std::lock_guard lock(mutex_);
        ++reasons_[std::string(name) + ": " + reply->Content.value_or("")];
        return;
      }
      default:
        Note(std::string(name) + " gave an unknown status: " + text);
    }
  }

  /// Keeps the ids of a solution or of a batch's solutions.
  void Learn(std::string_view name, const Reply& reply) {
    std::vector<SolverStaticDto> solutions;
    if (name.ends_with("Batch")) {
      solutions = reply.As<CalculateBatchApi::Result>().Solvers.value();
    } else if (name.starts_with("Calculate") || name.starts_with("Queue") || name == "EditStrategy") {
      if (reply.Content) solutions.push_back(reply.As<SolverStaticDto>());
    }
    std::vector<Guid> found;
    for (const SolverStaticDto& solution : solutions) found.push_back(solution.HistoryRecord.value().Id);
    const std::lock_guard lock(mutex_);
    ids_.insert(ids_.end(), found.begin(), found.end());
  }

  void Note(std::string problem) {
    const std::lock_guard lock(mutex_);
    problems_.push_back(std::move(problem));
  }

  void SetInFlight(int caller, std::string_view name) {
    const std::lock_guard lock(mutex_);
    in_flight_[caller] = name;
  }

  std::vector<std::string> InFlight() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const std::string_view name : in_flight_) {
      if (!name.empty()) names.emplace_back(name);
    }
    return names;
  }

  const Host& host_;
  const std::vector<std::string> sessions_;
  std::mutex mutex_;
  std::vector<Guid> ids_;
  std::vector<std::string> problems_;
  std::map<std::string, int> reasons_;
  std::array<std::string_view, kCallers> in_flight_;
};

/// What a solve gave: the strategies and values at a few nodes, and how its exploitability fell.
std::vector<std::string> OutcomeOf(const Player& player, const Guid& id) {
  const SolutionReader solution{player, id};
  std::vector<std::string> outcome{player.Call("GetExploitabilityHistory", {id}).Text()};
  for (const Place& place : {Place{"F", ""}, Place{"F:c:c:T", "2c"}, Place{"F:c:c:T:c:c:R", "2c3d"}}) {
    outcome.push_back(solution.Ask("GetAggregatedNodeInfo", place).Text());
  }
  return outcome;
}

/// Spots for the session that is left alone, each solved for longer than a storm of the short form lasts. Each reaches
/// its target within seconds on a quiet machine. With these few pockets many other flops do not: 8h7h2c, for one, still
/// stands above it after thousands of iterations, and outlasts the player's patience in the quiet run itself.
std::vector<CompoundTaskKeyDto> LoneKeys() {
  std::vector<CompoundTaskKeyDto> keys;
  for (const char* flop : {"Ts6d3c", "Jd9c4s", "Ts6s3c", "Th9h4c", "Qd8c3h", "9h6c2d"}) {
    CompoundTaskKeyDto& key = keys.emplace_back(SmallKey());
    key.Task->Flop = flop;
    key.TargetExploitability = "0.0005%";
  }
  keys.resize(ByForm(1, 6));
  return keys;
}

/// With no setting, or with this many threads.
class ManyCallersTest : public HostTest, public testing::WithParamInterface<std::optional<int>> {
 protected:
  static void Limit(const Machine& machine) {
    const std::string limit = GetParam() ? R"(,"ThreadLimit":)" + std::to_string(*GetParam()) : "";
    machine.WriteSettings(R"({"Quandrel":{"AllowExceptionsReporting":true)" + limit + "}}");
  }

  /// What each solve gives on a machine with nothing else to do.
  static std::vector<std::vector<std::string>> QuietOutcomes(std::span<const CompoundTaskKeyDto> keys) {
    Machine machine;
    Limit(machine);
    Host host(machine);
    const Player player(host, machine.SessionOf(2));
    std::vector<std::vector<std::string>> outcomes;
    for (const auto& key : keys) outcomes.push_back(OutcomeOf(player, player.Solve(key).Id));
    EXPECT_EQ(host.Stop(), 0);
    return outcomes;
  }
};

TEST_P(ManyCallersTest, EveryCallGetsAnEnvelopeAndALoneSessionKeepsItsBits) {
  const uint64_t seed = TestSeed(9);
  SCOPED_TRACE(SeedTrace(seed));
  const std::vector<CompoundTaskKeyDto> lone_keys = LoneKeys();
  const auto expected = QuietOutcomes(lone_keys);

  Limit(machine_);
  Storm storm(host_, {machine_.SessionOf(0), machine_.SessionOf(1)});
  auto problems = std::async(std::launch::async, [&] { return storm.Run(seed, ByForm(40, 2000)); });
  const Player lone(host_, machine_.SessionOf(2));
  for (size_t index = 0; index < lone_keys.size(); ++index) {
    try {
      EXPECT_EQ(OutcomeOf(lone, lone.Solve(lone_keys[index]).Id), expected[index]) << "Spot " << index;
    } catch (const std::exception& failure) {
      ADD_FAILURE() << "Spot " << index << ": " << failure.what();  // With the seed.
    }
  }
  EXPECT_THAT(problems.get(), IsEmpty());
  // Status 500 stands for an unexpected failure. Two are expected here: an id that the session does not know, and a
  // call that waited for an entry that another caller cancelled, deleted or started again meanwhile. A query of a
  // solution that goes meanwhile answers none instead.
  const auto is_query = AnyOf(StartsWith("GetAggregatedNodeInfo:"), StartsWith("GetAggregatedRunoutsInfo:"));
  EXPECT_THAT(
      storm.Reasons(),
      Each(Key(AnyOf(HasSubstr(" was not found"), AllOf(Not(is_query), HasSubstr("The operation was canceled."))))));
  EXPECT_EQ(host_.Call("Ping").Text(), "Ok");
}

INSTANTIATE_TEST_SUITE_P(ThreadLimits, ManyCallersTest, testing::Values(1, 2, std::nullopt),
                         [](const testing::TestParamInfo<std::optional<int>>& limit) {
                           return limit.param ? "Threads" + std::to_string(*limit.param) : std::string("NoLimit");
                         });

}  // namespace
}  // namespace quandrel::harness
