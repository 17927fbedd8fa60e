/*
 * Keeps the running commands under the address of their run and moves a single one into a ring of
 * recent ones when it ends. A polling command is listed when it begins instead, so its end just
 * drops the running entry.
 */
#include "api/tracking/command_history.h"

#include <utility>

#include "utilities/failure.h"

namespace quandrel {

void CommandHistory::Begin(const void* run, Command command, Kind kind) {
  const std::lock_guard lock(mutex_);
  if (running_.contains(run)) throw InvalidOperationException(command.Type + " is already running");
  if (kind == Kind::Polling) {
    polling_.push_back(command);
    if (!window_.IsRunning()) window_.Start();
  }
  running_.emplace(run, Running{std::move(command), kind});
}

void CommandHistory::End(const void* run) noexcept {
  const std::lock_guard lock(mutex_);
  auto ended = running_.extract(run);
  if (!ended) return;
  // At 1000 entries the ring overwrites its oldest, so it does not grow here.
  if (ended.mapped().Kind == Kind::Single) recent_.push_back(std::move(ended.mapped().Entry));
  if (window_.Elapsed() > kPollingWindow) {
    polling_.clear();
    window_.Reset();
  }
}

CommandHistory::Contents CommandHistory::Snapshot() const {
  const std::lock_guard lock(mutex_);
  Contents contents{.Recent = {recent_.begin(), recent_.end()}, .Polling = polling_};
  for (const auto& [run, running] : running_) contents.Running.push_back(running.Entry);
  return contents;
}

}  // namespace quandrel
