#pragma once

#include <optional>

#include "utilities/guid.h"

namespace quandrel {

/// What a request to solve an entry now does to the session's other work.
struct CalculateOptions {
  bool ResumeEngine = true;     ///< Lifts a stop of the whole session.
  std::optional<Guid> Earlier;  ///< An entry that gives way: its running solver is taken over, if it fits.
};

}  // namespace quandrel
