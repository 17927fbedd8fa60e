#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/json.h"
#include "host/library/service.h"

namespace quandrel::host {

/// The library, started so that it gives the reasons of its failures, with a service and a session to call it with.
class Library {
 public:
  explicit Library(std::optional<std::string> session);

  /// Waits, within a bound, until the internal API keeps the record of every entry that this process made or brought
  /// back, which the library sends in the background and a later process lists; says so if the bound passes first.
  ~Library();

  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  /// The reply's content, if it has any. `arguments` leaves out the session. A failure raises its reason.
  std::optional<std::string> Call(std::string_view name, const std::vector<std::string>& arguments = {}) const;

  /// The same for content that is JSON. Null without content.
  Json Ask(std::string_view name, const std::vector<std::string>& arguments = {}) const;

  const std::string& Session() const { return service_.Session(); }

 private:
  /// Whether the failure of the function came from a session given by the user that the library cannot read.
  bool IsSessionUnread(std::string_view failed) const;

  void AwaitRecordsKept() const;

  Service service_;
  /// A function with the session has answered, so the session's history, and its records, may have changed.
  mutable bool has_used_session_ = false;
};

/// One line from the library's text of an exception, which has type names, causes and data on lines of their own.
std::string ReasonOfException(const std::string& text);

}  // namespace quandrel::host
