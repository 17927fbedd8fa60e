/*
 * Runs a program in a forked child and collects its end. The constructor builds the argument and
 * environment arrays before `fork`, and the child then makes bare system calls up to `execve`.
 * `Stop` signals the process, reaps it and stores the exit code, from which later calls answer,
 * the destructor's included.
 */
#include "harness/child_process.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "utilities/failure.h"

namespace quandrel::harness {
namespace {

// An inherited entry whose name is in `changes` is left out: with HOME=/tmp/a in `changes`, an
// inherited HOME=/root is skipped.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> variables;
  for (const auto& [name, value] : changes) variables.push_back(name + "=" + value);
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (!changes.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
  }
  return variables;
}

// The pointers refer into `texts`, which must outlive them unchanged.
std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) {
  // Made beforehand: the child of a process with threads may not allocate.
  const std::vector<std::string> variables = EnvironmentWith(options.Environment);
  const std::vector<char*> arguments = PointersTo(options.Command), environment = PointersTo(variables);

  id_ = Checked(fork(), "fork");
  if (id_ != 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Root regains all that its bounding set holds when it runs a program. Without the right to drop it, nothing changes.
  if (options.ObeysPermissions) prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
  dup2(options.Input, STDIN_FILENO);
  dup2(options.Output, STDOUT_FILENO);
  dup2(options.Errors, STDERR_FILENO);
  if (chdir(options.WorkingFolder.c_str()) == 0) execve(arguments[0], arguments.data(), environment.data());
  // `_exit` skips the exit handlers and stdio buffers copied from the parent. A wrong folder or
  // program shows up as exit code 127 from `Stop`, not as an exception of the constructor.
  _exit(127);
}

int ChildProcess::Stop(int signal) {
  // Once the process is reaped, the system may give its id to another, which must not get this
  // signal.
  if (exit_code_ != kRunning) return exit_code_;
  kill(id_, signal);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  pid_t ended = 0;
  while ((ended = waitpid(id_, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool is_late = ended == 0;
  if (is_late) {
    kill(id_, SIGKILL);
    while (waitpid(id_, &status, 0) < 0 && errno == EINTR) continue;
  }
  // An exit with 3 gives 3, and a death by SIGKILL (9) gives 137. Stored before the throw below,
  // so that the destructor finds the process done.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (is_late) {
    throw TimeoutException("Program " + std::to_string(id_) + " did not end within " +
                           std::to_string(kPatience.count()) + " min of signal " + std::to_string(signal) +
                           ", and was killed");
  }
  return exit_code_;
}

int Checked(int result, const char* call) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), call);
  return result;
}

}  // namespace quandrel::harness
