#pragma once

#include <exception>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

#include "utilities/failure.h"
#include "utilities/time/clock.h"

namespace quandrel {

struct RetryPolicy {
  int MaxTries = 1;
  Duration Delay{};  ///< Between two tries.
};

[[noreturn]] void ThrowRetriesFinished(std::vector<std::exception_ptr> failures, std::string_view details);

/// Gives the result of the first try that succeeds. When every try ends in a fault, it raises an `AggregateException`
/// of them all; a caller with a fallback catches that. A cancellation or a fatal failure passes at once, and `stop`
/// cancels a delay.
template <class Operation>
auto Retry(Operation operation, RetryPolicy policy, std::string_view details, const Clock& clock,
           const std::stop_token& stop = {}) {
  std::vector<std::exception_ptr> failures;
  while (true) {
    try {
      return operation();
    } catch (...) {
      if (IsCancellation(std::current_exception())) throw;
      failures.push_back(std::current_exception());
    }
    if (std::ssize(failures) >= policy.MaxTries) ThrowRetriesFinished(std::move(failures), details);
    if (!clock.SleepFor(policy.Delay, stop)) throw OperationCanceledException();
  }
}

}  // namespace quandrel
