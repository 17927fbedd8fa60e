#pragma once

#include <chrono>
#include <concepts>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/dto.h"
#include "harness/machine.h"
#include "harness/wire.h"

namespace quandrel::harness {

/// What a test may pass to an export. A record or a JSON node goes as its JSON text.
struct Argument {
  Text Value;

  Argument(std::nullptr_t) {}
  Argument(std::u16string text) : Value(std::move(text)) {}
  Argument(const std::string& text);
  Argument(const char* text) : Argument(std::string(text)) {}
  Argument(int number) : Argument(std::to_string(number)) {}
  Argument(const Guid& id) : Argument(id.ToString()) {}
  Argument(const Json& node) : Argument(node.ToString()) {}

  template <Record T>
  Argument(const T& record) : Argument(ToJsonText(record)) {}
};

/// An export's envelope.
struct Reply {
  int StatusCode = 0;
  std::optional<std::string> Content;

  /// These raise, with the whole reply in the message, unless it is a success with content.
  const std::string& Text() const;
  template <class T>
  T As() const {
    return FromJsonText<T>(Text()).value();
  }

  /// Of a refusal, such as "QD04". Empty for a success and for status 500.
  std::string ErrorCode() const;

  friend std::ostream& operator<<(std::ostream& out, const Reply& reply);
  bool operator==(const Reply&) const = default;
  BOOST_DESCRIBE_CLASS(Reply, (), (StatusCode, Content), (), ())
};

/// What the system shows of a running process.
struct ProcessStatus {
  uint64_t ResidentBytes = 0;
  uint64_t PeakResidentBytes = 0;  ///< The most that was ever resident.
  uint64_t VirtualBytes = 0;       ///< What a limit on the address space counts.
  int Threads = 0;

  BOOST_DESCRIBE_CLASS(ProcessStatus, (), (ResidentBytes, PeakResidentBytes, VirtualBytes, Threads), (), ())
};

/// The host process ended before it answered.
struct HostEnded : Failure {
  using Failure::Failure;
};

/// A process on a machine that has loaded the real libquandrel.so. The library starts with the first call. Like any
/// user's program, it obeys the permissions of files even when the tests run as root.
class Host {
 public:
  /// How long a call may take before it fails the test, within the time that a test has.
  static constexpr std::chrono::minutes kCallPatience{4};

  /// `environment` is on top of the test's own and the machine's HOME.
  explicit Host(const Machine& machine, std::map<std::string, std::string> environment = {});

  /// Calls an export, with the arguments in the order of quandrel.h. Calls from several threads run at once. Raises
  /// `HostEnded` when the process ends first, and `TimeoutException` when no answer comes within `kCallPatience`.
  Reply Call(std::string_view name, const std::vector<Argument>& arguments = {}) const;

  /// The same, for the envelope's own text.
  std::string CallForText(std::string_view name, const std::vector<Argument>& arguments = {}) const;

  /// The same, for the envelope as the host has it.
  std::u16string CallForUtf16(std::string_view name, const std::vector<Argument>& arguments = {}) const;

  /// Has the process return from main, or with another signal kills it, and gives its exit code.
  int Stop(int signal = SIGTERM) { return process_->Stop(signal); }

  /// Stops the process if it runs, and starts another on the same machine.
  void Restart(int signal = SIGTERM);

  pid_t ProcessId() const { return process_->Id(); }

  /// Of the host process, which must be running.
  ProcessStatus Status() const;

  /// All that this host's processes have printed, sanitizers included. The library itself prints nothing.
  std::string Output() const;

 private:
  void Start();

  const Machine& machine_;
  std::map<std::string, std::string> environment_;
  TemporaryFolder folder_;
  std::optional<ChildProcess> process_;
};

}  // namespace quandrel::harness
