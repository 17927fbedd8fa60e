#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>

#include "domain/user/history_item.h"
#include "domain/user/user_content.h"
#include "service_fixture.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;

/// `quandrel-service` as a child, with both of its outputs in one pipe.
class Program {
 public:
  /// With `open_files`, the program may have that many files open at once.
  explicit Program(const std::string& arguments, int open_files = 0)
      : pipe_(Unbuffered(popen(
            (Limit(open_files) + "echo $$; exec '" QUANDREL_SERVICE_PROGRAM "' " + arguments + " 2>&1").c_str(), "r"))),
        id_(std::stoi(ReadLine())) {}

  ~Program() {
    if (pipe_) Stop(SIGKILL);
  }

  /// With its line end; empty once the program has ended. A line that does not come whole within `kPatience` fails
  /// the test and gives what came of it.
  std::string ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string line;
    for (char c = 0; !line.ends_with('\n'); line += c) {
      if (!AwaitOutput(deadline)) {
        ADD_FAILURE() << "The service wrote no whole line within " << kPatience.count() << " s, only: " << line;
        break;
      }
      if (read(fileno(pipe_), &c, 1) != 1) break;
    }
    return line;
  }

  /// The exit code, or -1 when a signal ended it. A program that has not ended within `kPatience` fails the test and is
  /// killed.
  int Wait() {
    // Its output ends with it; what it still writes is passed over.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (std::array<char, 4096> rest{};;) {
      if (!AwaitOutput(deadline)) {
        ADD_FAILURE() << "The service did not end within " << kPatience.count() << " s";
        kill(id_, SIGKILL);
        break;
      }
      if (read(fileno(pipe_), rest.data(), rest.size()) <= 0) break;
    }
    const int status = pclose(std::exchange(pipe_, nullptr));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Stop(int signal) {
    kill(id_, signal);
    return Wait();
  }

  /// The most memory that the program has held at once, in bytes.
  size_t PeakMemory() const {
    std::ifstream status("/proc/" + std::to_string(id_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
    }
    ADD_FAILURE() << "No VmHWM in the status of " << id_;
    return 0;
  }

 private:
  /// `ReadLine` reads past the stream, which so must hold nothing back.
  static FILE* Unbuffered(FILE* stream) {
    setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }

  /// Whether the pipe can be read, at its end too, before the deadline.
  bool AwaitOutput(std::chrono::steady_clock::time_point deadline) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{.fd = fileno(pipe_), .events = POLLIN};
    return left.count() > 0 && poll(&ready, 1, static_cast<int>(left.count())) > 0;
  }

  static std::string Limit(int open_files) {
    return open_files == 0 ? "" : "ulimit -n " + std::to_string(open_files) + " && ";
  }

  FILE* pipe_;
  pid_t id_;
};

struct ReadyLine {
  std::string Address;
  std::vector<std::string> Sessions;

  BOOST_DESCRIBE_CLASS(ReadyLine, (), (Address, Sessions), (), ())
};

TEST(ProgramTest, AnnouncesItselfHoldsItsPortAndStopsOnASignal) {
  const TemporaryFolder folder;
  const std::string data = " --data " + (folder.Path() / "new").string();
  Program first("--port 0 --user a@example.com --user b@example.com" + data);
  const ReadyLine ready = FromJsonText<ReadyLine>(first.ReadLine()).value();
  ASSERT_THAT(ready.Address, testing::StartsWith("http://127.0.0.1:"));
  ASSERT_EQ(ready.Sessions.size(), 2);
  const std::string port = ready.Address.substr(ready.Address.rfind(':') + 1);
  const std::string get_session = ready.Address + "/QuandrelInternalApi/GetSession?sessionId=";
  EXPECT_THAT(Fetch("POST", get_session + ready.Sessions[1]).Body, testing::HasSubstr("b@example.com"));

  Program rival("--port " + port + data);
  ASSERT_EQ(rival.ReadLine(), "quandrel-service: Cannot listen on port " + port + ": Address already in use\n");
  EXPECT_EQ(rival.Wait(), 1);
  EXPECT_EQ(first.Stop(SIGTERM), 0);

  Program second("--user b@example.com --port " + port + data);
  EXPECT_EQ(second.ReadLine(), R"({"address":")" + ready.Address + R"(","sessions":[")" + ready.Sessions[1] + "\"]}\n");
  EXPECT_EQ(Fetch("POST", get_session + ready.Sessions[0]).Status, 403);
  EXPECT_EQ(second.Stop(SIGINT), 0);
}

TEST(ProgramTest, ReadsNoBodyOfACallerWithoutASessionNorAnEndlessHeadButTheWholeBodyOfOneWithASession) {
  constexpr size_t kLargeBody = size_t{200} << 20;
  constexpr size_t kFewMegabytes = size_t{8} << 20;
  const TemporaryFolder folder;
  Program program("--port 0 --data " + folder.Path().string());
  const ReadyLine ready = FromJsonText<ReadyLine>(program.ReadLine()).value();
  const std::string api = ready.Address + "/QuandrelInternalApi/";
  const std::string session = "&sessionId=" + ready.Sessions.at(0);
  ASSERT_EQ(Fetch("POST", api + "UpsertUserContent?name=warm&contentType=up" + session, R"("up")").Status, 200);
  const size_t idle = program.PeakMemory();

  std::vector<std::future<Reply>> uploads;
  for (const std::string& stranger :
       {std::string(), "&sessionId=" + Guid::New().ToString(), std::string("&sessionId=x")}) {
    for (const std::string method : {"POST", "PUT"}) {
      const std::string url = api + "UpsertUserContent?name=big&contentType=t" + stranger;
      uploads.push_back(
          std::async(std::launch::async, [=] { return StreamUpload(url, "\"", kLargeBody, "\"", method); }));
    }
  }
  // A head that does not end is refused too, with a session or without.
  for (const std::string& caller : {std::string(), session}) {
    const std::string url = api + "UpsertUserContent?name=big&contentType=t" + caller;
    uploads.push_back(std::async(std::launch::async, [=] { return StreamHeaders(url, kLargeBody); }));
  }
  for (auto& upload : uploads) EXPECT_THAT(upload.get().Status, testing::AnyOf(0, 400, 403));
  EXPECT_LT(program.PeakMemory(), idle + kFewMegabytes) << "idle at " << idle;

  const Reply stored = StreamUpload(api + "UpsertUserContent?name=big&contentType=t" + session, "\"", kLargeBody, "\"");
  EXPECT_EQ(stored.Status, 200) << stored.Body;
  const Reply listed = Fetch("GET", api + "GetAllUserContents?" + session);
  EXPECT_THAT(listed.Body, testing::HasSubstr(std::string(1000, 'x')));
  EXPECT_GT(listed.Body.size(), kLargeBody);
  EXPECT_EQ(program.Stop(SIGTERM), 0);
}

TEST(ProgramTest, ConnectionsThatSendNothingLeaveRoomForACall) {
  constexpr int kOpenFiles = 1024;
  constexpr int kIdle = 1100;
  // This process holds the idle connections' other ends, and the call's.
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max < kIdle + 100) GTEST_SKIP() << "May open only " << files.rlim_max << " files";
  files.rlim_cur = files.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);

  const TemporaryFolder folder;
  Program program("--port 0 --data " + folder.Path().string(), kOpenFiles);
  const ReadyLine ready = FromJsonText<ReadyLine>(program.ReadLine()).value();
  const int port = PortOf(ready.Address);
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < kIdle; ++i) idle.push_back(std::make_unique<Connection>(port));

  // Past the bound on connections held, the stalest idle one makes room at once. Without the bound the call would
  // still be answered within this wait, once the idle time has dropped the idle ones: the eviction itself is shown in
  // process. Here the service must outlive running out of descriptors, and answer.
  const Reply reply =
      Fetch("POST", ready.Address + "/QuandrelInternalApi/GetSession?sessionId=" + ready.Sessions.at(0), "", 20s);
  EXPECT_EQ(reply.Status, 200) << reply.Body;
  EXPECT_EQ(program.Stop(SIGTERM), 0);
}

TEST(ProgramTest, SaysWhyItEndsWhenItsDatabasesSharedMemoryIsCutShort) {
  const TemporaryFolder folder;
  Program program("--port 0 --data " + folder.Path().string());
  const ReadyLine ready = FromJsonText<ReadyLine>(program.ReadLine()).value();
  const std::string content =
      ready.Address + "/QuandrelInternalApi/UpsertUserContent?name=a&contentType=t&sessionId=" + ready.Sessions.at(0);
  ASSERT_EQ(Fetch("POST", content, R"("a")").Status, 200);

  std::filesystem::resize_file(folder.Path() / "service.db-shm", 0);
  EXPECT_EQ(Fetch("POST", content, R"("b")").Status, 0);
  EXPECT_THAT(program.ReadLine(), testing::HasSubstr("service.db-shm"));
  EXPECT_EQ(program.Wait(), -1);
}

TEST(ProgramTest, AJournalRemovedUnderTheServiceRefusesTheNextCallsAndLosesNothingAnswered) {
  for (const std::vector<std::string>& removed :
       {std::vector<std::string>{"-wal"}, std::vector<std::string>{"-wal", "-shm"}, std::vector<std::string>{"-shm"}}) {
    SCOPED_TRACE(removed.size() == 1 ? removed[0] : "both");
    const TemporaryFolder folder;
    const std::string arguments = "--port 0 --user a@x.test --data " + folder.Path().string();
    auto program = std::make_unique<Program>(arguments);
    const ReadyLine ready = FromJsonText<ReadyLine>(program->ReadLine()).value();
    const std::string api = ready.Address + "/QuandrelInternalApi/";
    const std::string session = "sessionId=" + ready.Sessions.at(0);
    const std::string item = ToJsonText(HistoryItemDto{.Id = Guid::New()});
    ASSERT_EQ(Fetch("POST", api + "UpsertUserContent?name=kept&contentType=t&" + session, R"("kept")").Status, 200);
    ASSERT_EQ(Fetch("POST", api + "UpsertHistoryItem?" + session, item).Status, 200);

    for (const std::string& suffix : removed)
      ASSERT_TRUE(std::filesystem::remove(folder.Path() / ("service.db" + suffix)));
    const Reply late = Fetch("POST", api + "UpsertUserContent?name=late&contentType=t&" + session, R"("late")");
    EXPECT_EQ(late.Status, 500);
    EXPECT_THAT(late.Body, testing::HasSubstr("or its journal was removed or replaced while the service ran"));
    EXPECT_EQ(Fetch("POST", api + "UpsertHistoryItem?" + session, ToJsonText(HistoryItemDto{.Id = Guid::New()})).Status,
              500);
    EXPECT_EQ(Fetch("GET", api + "GetAllUserContents?" + session).Status, 500);
    EXPECT_EQ(program->Stop(SIGKILL), -1);

    // What was answered before is in the file, the user's session with it.
    program = std::make_unique<Program>(arguments);
    const ReadyLine again = FromJsonText<ReadyLine>(program->ReadLine()).value();
    ASSERT_EQ(again.Sessions, ready.Sessions);
    const std::string api_again = again.Address + "/QuandrelInternalApi/";
    const auto contents = FromJsonText<ResultWithMetaDto<std::vector<QuandrelUserContentDto>>>(
        Fetch("GET", api_again + "GetAllUserContents?" + session).Body);
    ASSERT_TRUE(contents && contents->Content);
    ASSERT_EQ(contents->Content->size(), 1);
    EXPECT_EQ(contents->Content->at(0).Content, "kept");
    EXPECT_THAT(Fetch("GET", api_again + "GetAllHistoryItems?" + session).Body,
                testing::HasSubstr(FromJsonText<HistoryItemDto>(item)->Id.ToString()));
    EXPECT_EQ(Fetch("POST", api_again + "UpsertUserContent?name=late&contentType=t&" + session, R"("late")").Status,
              200);
    EXPECT_EQ(program->Stop(SIGTERM), 0);
  }
}

}  // namespace
}  // namespace quandrel
