#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quandrel::host {

/// A function of quandrel.h, callable with texts.
struct Export {
  static constexpr std::string_view kSession = "SESSION";

  /// None is a null pointer. A flag is "true" or "false".
  using Argument = std::optional<std::string>;

  std::string_view Name;
  std::vector<std::string_view> Parameters;
  std::function<char16_t*(std::span<const Argument>)> Function;

  /// Gives the reply's envelope. `arguments` leaves out the session, and any left out at the end are null.
  std::string Call(std::span<const std::string> arguments, const std::string& session) const;

  /// The name and the parameters but for the session.
  std::string Usage() const;
};

std::span<const Export> Exports();

/// Raises for an unknown name.
const Export& FindExport(std::string_view name);

}  // namespace quandrel::host
