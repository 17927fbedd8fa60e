#pragma once

namespace quandrel {

/// What a request to solve an entry now does to the session's other work.
struct CalculateOptions {
  bool ResumeEngine = true;  ///< Lifts a stop of the whole session.
};

}  // namespace quandrel
