/*
 * Turns a node's error report into an exception, so that callers need not test for one themselves.
 */
#include "solver/accessor/solver_accessor.h"

#include "domain/errors/http_response_exception.h"

namespace quandrel {

void ISolverAccessor::ThrowIfError(const StructureMeta& node, Runouts runouts) const {
  if (std::optional<ErrorReportDto> report = GetError(node, runouts)) throw HttpResponseException(*std::move(report));
}

}  // namespace quandrel
