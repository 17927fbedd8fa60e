#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/circular_buffer.hpp>

#include "api/tracking/command_stopwatch.h"
#include "utilities/record.h"
#include "utilities/time/stopwatch.h"

namespace quandrel {

/// What the library is doing and has just done, for whoever debugs the process. Any thread may use it.
class CommandHistory {
 public:
  static constexpr size_t kRecentCapacity = 1000;
  static constexpr Duration kPollingWindow = std::chrono::seconds(10);

  struct Command {
    std::string Type;
    std::string Debug;  ///< The command's text when it began.
    std::shared_ptr<const CommandStopwatch> Stopwatch;

    BOOST_DESCRIBE_CLASS(Command, (), (Type, Debug, Stopwatch), (), ())
  };

  /// Polling commands are kept apart, or they would push all others out of the recent ones.
  enum class Kind { Single, Polling };

  struct Contents {
    std::vector<Command> Running;
    std::vector<Command> Recent;   ///< Ended, oldest first.
    std::vector<Command> Polling;  ///< Begun in the current window, which the first end after its time closes.
  };

  explicit CommandHistory(std::shared_ptr<const Clock> clock) : window_(std::move(clock)) {}

  /// `run` is any address that tells this run from the others. To begin one that is running is a failure.
  void Begin(const void* run, Command command, Kind kind);

  /// Ignores a run that has not begun.
  void End(const void* run) noexcept;

  Contents Snapshot() const;

 private:
  struct Running {
    Command Entry;
    CommandHistory::Kind Kind;
  };

  mutable std::mutex mutex_;
  std::unordered_map<const void*, Running> running_;
  boost::circular_buffer<Command> recent_{kRecentCapacity};
  std::vector<Command> polling_;
  Stopwatch window_;
};

}  // namespace quandrel
