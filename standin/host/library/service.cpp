#include "host/library/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "host/files.h"
#include "host/json.h"

namespace quandrel::host {
namespace {

/// Beside the program, where the library looks for it too.
constexpr const char* kAddressFile = "C93622C9-11B9-42D3-AF3D-E8E8D5C87D1C";
constexpr int kAnyPort = 0;

int Checked(int result, const std::string& action) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), action);
  return result;
}

/// None where the library is pointed at another machine.
std::optional<int> LocalPort() {
  const std::filesystem::path file = ProgramFolder() / kAddressFile;
  const std::string address = exists(file) ? ReadTextFile(file) : QUANDREL_ENDPOINT;
  for (const std::string_view local : {"http://127.0.0.1:", "http://localhost:"}) {
    if (address.starts_with(local)) return std::atoi(address.c_str() + local.size());
  }
  return std::nullopt;
}

// Asking through the library would sit out its retries.
bool IsListening(int port) {
  const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
  const int probe = Checked(socket(AF_INET, SOCK_STREAM, 0), "Cannot open a socket");
  const bool is_connected = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return is_connected;
}

int AwaitExit(pid_t process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) continue;
  return status;
}

}  // namespace

ServiceProcess::ServiceProcess(int port) {
  const std::string program = ProgramFolder() / "quandrel-service", port_text = std::to_string(port);
  Checked(access(program.c_str(), X_OK), "Cannot run " + program);
  int ends[2];
  Checked(pipe2(ends, O_CLOEXEC), "Cannot open a pipe");

  const pid_t parent = getpid();
  id_ = Checked(fork(), "Cannot run " + program);
  if (id_ == 0) {
    setsid();  // Ctrl-C must not reach it: cancelling may need its answers.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(ends[1], STDOUT_FILENO);
    if (getppid() == parent) execl(program.c_str(), program.c_str(), "--port", port_text.c_str(), nullptr);
    _exit(127);
  }
  close(ends[1]);
  output_ = ends[0];
}

ServiceProcess::~ServiceProcess() {
  if (id_ != 0 && kill(id_, SIGTERM) == 0) AwaitExit(id_);
  close(output_);
}

std::string ServiceProcess::AwaitSession() {
  std::string line;
  for (char c = 0; read(output_, &c, 1) == 1 && c != '\n';) line += c;
  if (!line.empty()) return std::string(List(boost::json::parse(line), "sessions").at(0).as_string());

  const int status = AwaitExit(std::exchange(id_, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_FAILURE) throw ServiceRefused();
  throw std::runtime_error("quandrel-service ended before it was ready");
}

Service::Service(std::optional<std::string> session) {
  const std::optional<int> port = LocalPort();
  if (!port && !session) throw std::runtime_error("The service is on another machine, so --session is needed");
  if (port && !IsListening(*port)) session = session.value_or(child_.emplace(*port).AwaitSession());

  // Sessions lie in the data folder and are told only at a start, so a second service is started just to tell them.
  session_ = session ? *session : ServiceProcess(kAnyPort).AwaitSession();
}

}  // namespace quandrel::host
