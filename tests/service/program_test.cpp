#include <sys/wait.h>

#include <csignal>
#include <cstdio>

#include "service_fixture.h"

namespace quandrel {
namespace {

/// `quandrel-service` as a child, with both of its outputs in one pipe.
class Program {
 public:
  explicit Program(const std::string& arguments)
      : pipe_(popen(("echo $$; exec '" QUANDREL_SERVICE_PROGRAM "' " + arguments + " 2>&1").c_str(), "r")),
        id_(std::stoi(ReadLine())) {}

  ~Program() {
    if (pipe_) Stop(SIGKILL);
  }

  /// Empty once the program has ended.
  std::string ReadLine() {
    char line[1000] = "";
    return fgets(line, sizeof line, pipe_) ? line : "";
  }

  /// The exit code, or -1 when a signal ended it.
  int Wait() {
    const int status = pclose(std::exchange(pipe_, nullptr));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Stop(int signal) {
    kill(id_, signal);
    return Wait();
  }

 private:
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

}  // namespace
}  // namespace quandrel
