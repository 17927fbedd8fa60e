/*
 * Reduces an exception to the status of a history entry, searching nested aggregates for a
 * cancellation.
 */
#include "domain/history/history_status.h"

#include <algorithm>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

bool HoldsCancellation(const std::exception_ptr& failure) {
  try {
    // Rethrowing exposes the type behind the pointer; an aggregate is searched recursively.
    std::rethrow_exception(failure);
  } catch (const AggregateException& aggregate) {
    return std::ranges::any_of(aggregate.InnerExceptions(), HoldsCancellation);
  } catch (...) {
    return Classify(failure) == ExceptionKind::Cancellation;
  }
}

}  // namespace

HistoryStatus StatusOfException(const std::exception_ptr& exception) {
  // Rethrowing a null pointer is undefined behaviour, so null is refused first.
  if (!exception) Preconditions::ThrowFailure("value is null", "exception");
  return HoldsCancellation(exception) ? HistoryStatus::Cancelled : HistoryStatus::Failed;
}

}  // namespace quandrel
