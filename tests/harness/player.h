#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "domain/api/poll.h"
#include "harness/host.h"
#include "utilities/function_ref.h"

namespace quandrel::harness {

/// A session's usual steps on a host, for any thread. A step that does not succeed raises.
class Player {
 public:
  static constexpr std::chrono::minutes kPatience{4};

  Player(const Host& host, std::string session) : host_(host), session_(std::move(session)) {}

  const std::string& Session() const { return session_; }

  /// Calls an export whose last argument is the session.
  Reply Call(std::string_view name, std::vector<Argument> arguments = {}) const;

  /// Calls an export that answers with a solution, such as Calculate, and gives the id of its entry.
  Guid Begin(std::string_view name, std::vector<Argument> arguments) const;

  PollApi::Result Poll() const { return host_.Call("Poll", {session_, nullptr}).As<PollApi::Result>(); }

  /// The entry as Poll lists it.
  HistoryRecordDto Entry(const Guid& id) const;

  /// Polls until the entry meets the condition. Raises if it fails instead, or when `kPatience` runs out.
  HistoryRecordDto Await(const Guid& id, FunctionRef<bool(const HistoryRecordDto&)> condition) const;

  /// Waits for a `historyStatus`. "Finished" means solved, and saved unless the entry has an error code.
  HistoryRecordDto Await(const Guid& id, std::string_view status = "Finished") const;

  HistoryRecordDto Solve(const Argument& key) const { return Await(Begin("Calculate", {key})); }

 private:
  const Host& host_;
  std::string session_;
};

}  // namespace quandrel::harness
