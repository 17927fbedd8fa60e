#include "domain/history/history_status.h"

#include "utilities/preconditions.h"

namespace quandrel {

HistoryStatus StatusOfException(const std::exception_ptr& exception) {
  if (!exception) Preconditions::ThrowFailure("value is null", "exception");
  return Classify(exception) == ExceptionKind::Cancellation ? HistoryStatus::Cancelled : HistoryStatus::Failed;
}

}  // namespace quandrel
