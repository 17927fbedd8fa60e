#pragma once

#include <string_view>

#include "utilities/guid.h"

namespace quandrel {

/// Answers a new id for the host to show. No report is sent or stored.
struct ReportIssueCommand {
  static constexpr std::string_view kName = "ReportIssueCommand";

  Guid Execute() const { return Guid::New(); }
};

}  // namespace quandrel
