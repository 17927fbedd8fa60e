/*
 * Checks the built library file with nm and readelf, then drives its exports through a host
 * process while the service, the settings file or the storage path is changed around it. The
 * outcome of the first call's start lasts as long as the host process, so a test that needs new
 * settings to count restarts the host.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <set>

#include "domain/api/get_configuration.h"
#include "harness/export_list.h"
#include "host_fixture.h"

namespace quandrel::harness {
namespace {

using testing::Contains;
using testing::HasSubstr;

// The newline is cut from each line, and a line of more than 4095 characters would come back in
// pieces. A command that exits with anything but 0 fails the test, but its lines are still
// returned.
std::vector<std::string> LinesOf(const std::string& command) {
  std::vector<std::string> lines;
  FILE* const output = popen(command.c_str(), "r");
  for (char line[4096]; std::fgets(line, sizeof line, output);) lines.emplace_back(line, std::strcspn(line, "\n"));
  EXPECT_EQ(pclose(output), 0) << command;
  return lines;
}

TEST(LibraryFileTest, ExportsItsFunctionsAloneAndIsNeverUnloaded) {
#define NAME_OF(Export) #Export,
  const std::vector<std::string> names{QUANDREL_EXPORTS(NAME_OF)};
  EXPECT_EQ(names.size(), 47);
  // The match is exact in both directions: a missing export fails it, and so does a helper symbol
  // that leaks into the dynamic table.
  EXPECT_THAT(LinesOf("nm -D --defined-only --just-symbols '" QUANDREL_LIBRARY "'"),
              testing::UnorderedElementsAreArray(names));
  EXPECT_THAT(LinesOf("readelf -d '" QUANDREL_LIBRARY "'"), Contains(HasSubstr("NODELETE")));
}

using LibraryTest = HostTest;

TEST_F(LibraryTest, TheFirstCallStartsItEvenWithoutAService) {
  machine_.StopService();
  // The host process already runs here, so the missing folder shows that the first call does the
  // start.
  EXPECT_FALSE(exists(machine_.StorageFolder()));
  EXPECT_EQ(host_.CallForText("Ping"), R"({"statusCode":200,"content":"Ok"})");
  EXPECT_TRUE(is_directory(machine_.StorageFolder()));
  EXPECT_THAT(host_.Call("GetConfiguration").As<GetConfigurationApi::Result>().DrawStaticOrder.value(),
              Contains("Flush Draw"));
}

TEST_F(LibraryTest, FirstCallsThatComeAtOnceShareOneStartAndOneEngine) {
  std::vector<std::future<PollApi::Result>> polls;
  for (int i = 0; i < 8; ++i) polls.push_back(std::async(std::launch::async, [&] { return player_.Poll(); }));
  const PollApi::Result foreign = other_.Poll();

  std::set<Guid> engines;
  for (auto& poll : polls) {
    const PollApi::Result result = poll.get();
    EXPECT_EQ(result.ServerId, foreign.ServerId);
    engines.insert(result.EngineId);
  }
  // Eight polls of one session must collapse to a single element, which differs from the engine of
  // the other session.
  EXPECT_THAT(engines, testing::ElementsAre(testing::Ne(foreign.EngineId)));
}

TEST_F(LibraryTest, AFailedStartIsTheAnswerToEveryCall) {
  machine_.WriteSettings(R"({"Quandrel":{"ThreadLimit":"many"}})");
  EXPECT_EQ(host_.Call("Ping"), (Reply{500, "error"}));
  // These settings are valid and would show reasons, yet the answer stays the bare "error" because
  // the failed start is not tried again.
  machine_.WriteSettings(R"({"Quandrel":{"AllowExceptionsReporting":true}})");
  EXPECT_EQ(player_.Call("GetHistory"), (Reply{500, "error"}));

  // A regular file where a parent folder is needed keeps the storage folder from being created.
  std::ofstream(machine_.Home() / "Library") << "a file in the way";
  host_.Restart();
  EXPECT_THAT(host_.Call("Ping"), FailedWith("Quandrel/storage"));
}

TEST_F(LibraryTest, TheReasonOfAFailureIsShownOnlyOnRequest) {
  const Guid unknown = Guid::New();
  EXPECT_THAT(player_.Call("QueueHistory", {unknown}), FailedWith(unknown.ToString() + " was not found"));
  machine_.WriteSettings("{}");
  host_.Restart();
  EXPECT_EQ(host_.CallForText("QueueHistory", {unknown, session_}), R"({"statusCode":500,"content":"error"})");
}

TEST_F(LibraryTest, ALostServiceIsANetworkErrorUntilItIsBack) {
  player_.Poll();
  machine_.StopService();
  const Reply lost = player_.Call("GetAllTournaments");
  EXPECT_EQ(lost.StatusCode, 400);
  EXPECT_EQ(lost.ErrorCode(), "QD2005");
  EXPECT_NO_THROW(player_.Poll());
  machine_.StartService();
  EXPECT_EQ(player_.Call("GetAllTournaments").Text(), "[]");
}

TEST_F(LibraryTest, ServiceCallsAnswer) {
  // Once one session has set mode 2, another session's request is answered false, while the first
  // can still go back to 0.
  EXPECT_EQ(host_.Call("SetPerformanceMode", {session_, 2}), kTrue);
  EXPECT_EQ(host_.Call("SetPerformanceMode", {other_.Session(), 1}), kFalse);
  EXPECT_EQ(host_.Call("SetPerformanceMode", {session_, 0}), kTrue);
  EXPECT_EQ(player_.Call("ForceSessionsRefresh"), kTrue);

  const auto report = [&] { return host_.Call("ReportIssue", {session_, nullptr, Guid::New(), "It broke"}).Text(); };
  EXPECT_THAT(report(), testing::MatchesRegex("[0-9a-f-]{36}"));
  // Each use of report() files a new report, so equal texts must still get different ids.
  EXPECT_NE(report(), report());
}

}  // namespace
}  // namespace quandrel::harness
