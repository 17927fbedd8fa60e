/*
 * Turns the failures that `Retry` has collected into one exception carrying them all.
 */
#include "utilities/concurrency/retry.h"

#include <fmt/core.h>

namespace quandrel {

void ThrowRetriesFinished(std::vector<std::exception_ptr> failures, std::string_view details) {
  // Built before the throw, which moves `failures` away.
  const std::string message =
      fmt::format("RetriesHelper: could not execute operation after {} tries, retries finished. Details: {}",
                  failures.size(), details);
  throw AggregateException(message, std::move(failures));
}

}  // namespace quandrel
