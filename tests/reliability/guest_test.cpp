#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "end_to_end/solution_reader.h"
#include "reliability/solve_phases.h"
#include "support/soak.h"

namespace quandrel::harness {
namespace {

using testing::HasSubstr;

using GuestTest = HostTest;

// The library stays loaded, so a host that closes it and opens it again finds it as it was.
TEST_F(GuestTest, AHostThatClosesTheLibraryInMidSolveFindsItGoingOn) {
  const Guid endless = player_.Begin("Calculate", {EndlessKey()});
  AwaitProgress(player_, endless);
  const Guid engine = player_.Poll().EngineId;

  for (int round = 0; round < ByForm(1, 20); ++round) {
    EXPECT_EQ(host_.CallForText("dlclose"), "");
    EXPECT_EQ(player_.Poll().EngineId, engine);
    AwaitProgress(player_, endless);
  }
  EXPECT_EQ(player_.Solve(SmallKey()).ClientStatus, "Finished");
  EXPECT_EQ(host_.CallForText("dlclose"), "");
  // The host now exits with the library closed and a solve under way.
}

// A host may return from main at any moment: the library neither crashes nor prints on its way out.
class ExitTest : public HostTest, public testing::WithParamInterface<std::string> {
 protected:
  // One thread draws each step out, so that it can be caught.
  void SetUp() override { machine_.WriteSettings(R"({"Quandrel":{"ThreadLimit":1}})"); }
};

TEST_P(ExitTest, AHostExitsCleanlyInMidSolve) {
  for (int round = 0; round < ByForm(1, 10); ++round) {
    if (round > 0) host_.Restart();
    // A save lasts milliseconds, which polls may miss; so its file tells when it has begun.
    std::optional<SaveWatch> saves;
    if (GetParam() == "Saving") saves.emplace(machine_.StorageFolder());
    const Guid id = player_.Begin("Calculate", {KeyToCatchAt(GetParam(), std::to_string(50 - round) + "%")});
    if (saves) {
      saves->Await();
    } else {
      AwaitPhase(player_, id, GetParam(), [] { return true; });
    }
    EXPECT_EQ(host_.Stop(), 0);
    EXPECT_EQ(host_.Output(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, ExitTest, testing::Values("Initializing", "Running", "Saving"),
                         [](const testing::TestParamInfo<std::string>& phase) { return phase.param; });

/// Locales whose letter case or number forms differ from those of C, built for the host in a folder of their own.
class LocaleTest : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    locales_.emplace();
    for (const auto& [source, charset, name] : kLocales) {
      const std::string command =
          "localedef -i " + source + " -f " + charset + " '" + (locales_->Path() / name).string() + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() { locales_.reset(); }

  /// The replies that must not depend on the locale: a tree, a settings file whose keys have an upper-case I, the
  /// strategies and values of a solve with a weighted range, and a failure's reason.
  static std::vector<std::string> Replies(std::map<std::string, std::string> environment) {
    Machine machine;
    machine.WriteSettings(R"({"QUANDREL":{"ALLOWEXCEPTIONSREPORTING":true,"THREADLIMIT":2,"SUITSYMMETRY":false}})");
    Host host(machine, std::move(environment));
    const Player player(host, machine.SessionOf());
    CompoundTaskKeyDto key = SmallKey();
    key.Task->OOPRange = "AA,AQs,T9s,37.5:KJs";

    std::vector<std::string> replies{player.Call("BuildStructureTree", {*key.Task, 0}).Text()};
    const SolutionReader solution{player, player.Solve(key).Id};
    replies.push_back(player.Call("GetExploitabilityHistory", {solution.Id}).Text());
    for (const Place& place : {Place{"F", ""}, Place{"F:c:c:T", "2c"}}) {
      replies.push_back(solution.Ask("GetAggregatedNodeInfo", place).Text());
    }
    const Reply unknown = player.Call("QueueHistory", {kUnknown});
    EXPECT_THAT(unknown.Content, testing::Optional(HasSubstr(" was not found")));
    replies.push_back(unknown.Content.value_or(""));

    EXPECT_EQ(host.Stop(), 0);
    EXPECT_EQ(host.Output(), "");
    return replies;
  }

  static std::map<std::string, std::string> In(const std::string& locale) {
    return {{"LOCPATH", locales_->Path()}, {"LC_ALL", locale}};
  }

  static inline const std::vector<std::tuple<std::string, std::string, std::string>> kLocales{
      {"tr_TR", "UTF-8", "tr_TR.UTF-8"},
      {"tr_TR", "ISO-8859-9", "tr_TR.ISO-8859-9"},
      {"de_DE", "UTF-8", "de_DE.UTF-8"}};
  static inline const Guid kUnknown = Guid::New();
  static inline std::optional<TemporaryFolder> locales_;
};

TEST_P(LocaleTest, AHostInAnotherLocaleGetsTheSameReplies) {
  // The host is sure to run in it: the locale is there and has a decimal comma.
  const std::string query =
      "LOCPATH='" + locales_->Path().string() + "' LC_ALL=" + GetParam() + " locale decimal_point";
  FILE* const answer = popen(query.c_str(), "r");
  char comma[8] = "";
  EXPECT_TRUE(std::fgets(comma, sizeof comma, answer));
  EXPECT_EQ(pclose(answer), 0);
  EXPECT_STREQ(comma, ",\n");

  EXPECT_EQ(Replies(In(GetParam())), Replies(In("C")));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, testing::Values("tr_TR.UTF-8", "tr_TR.ISO-8859-9", "de_DE.UTF-8"),
                         [](const testing::TestParamInfo<std::string>& locale) {
                           std::string name = locale.param;
                           std::erase_if(name, [](char c) { return c == '.' || c == '_' || c == '-'; });
                           return name;
                         });

}  // namespace
}  // namespace quandrel::harness
