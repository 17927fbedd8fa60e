#pragma once

#include <atomic>
#include <concepts>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "api/tracking/command_history.h"
#include "utilities/failure.h"
#include "utilities/lazy.h"
#include "utilities/text/to_string.h"

namespace quandrel {

/// A command is an aggregate of its inputs and collaborators, with its name and its work; see `DeleteCommand`. It
/// refers to what outlives the call (its inputs, the process-wide services) and co-owns the rest. It may also have
/// - `static constexpr bool kIsPolling = true`, if hosts repeat it while they watch a solve;
/// - `Subject()`, its main input, which its text shows;
/// - `CacheKey()`, under which its result is shared, which its text shows when it has no subject.
template <class T>
concept Command = requires(const T& command) {
  { T::kName } -> std::convertible_to<std::string_view>;
  command.Execute();
};

enum class CommandStatus { Init, Running, Success, Faulted, Cancelled };
BOOST_DESCRIBE_ENUM(CommandStatus, Init, Running, Success, Faulted, Cancelled)

/// The one run of a command, timed from its creation and reported to a history. Any thread may use it.
template <Command T>
class CommandRun {
 public:
  using Value = decltype(std::declval<const T&>().Execute());

  CommandRun(T command, CommandHistory& history, std::shared_ptr<const Clock> clock)
      : command_(std::move(command)),
        history_(history),
        stopwatch_(std::make_shared<CommandStopwatch>(std::move(clock))) {}

  /// The first request does the work. Every request gets its value, or its failure.
  Value& Result() { return result_.Value(); }

  CommandStatus Status() const { return status_; }

  std::string ToString() const {
    ToStringHelper text(T::kName);
    if constexpr (requires { command_.Subject(); }) {
      text.Add(command_.Subject());
    } else if constexpr (requires { command_.CacheKey(); }) {
      text.AddNamed("CacheKey", command_.CacheKey());
    }
    return text.Add(Status()).Add(*stopwatch_).ToString();
  }

 private:
  static constexpr CommandHistory::Kind Kind() {
    if constexpr (requires { requires T::kIsPolling; }) return CommandHistory::Kind::Polling;
    return CommandHistory::Kind::Single;
  }

  Value Run() {
    try {
      history_.Begin(this, {std::string(T::kName), ToString(), stopwatch_}, Kind());
      status_ = CommandStatus::Running;
      Value value = command_.Execute();
      End(CommandStatus::Success);
      return value;
    } catch (...) {
      const bool cancelled = Classify(std::current_exception()) == ExceptionKind::Cancellation;
      End(cancelled ? CommandStatus::Cancelled : CommandStatus::Faulted);
      throw;
    }
  }

  void End(CommandStatus status) {
    stopwatch_->Stop();
    history_.End(this);
    status_ = status;
  }

  const T command_;
  CommandHistory& history_;
  const std::shared_ptr<CommandStopwatch> stopwatch_;
  std::atomic<CommandStatus> status_ = CommandStatus::Init;
  Lazy<Value> result_{[this] { return Run(); }};
};

}  // namespace quandrel
