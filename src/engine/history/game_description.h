#pragma once

#include "domain/api/solver_static.h"

namespace quandrel {

struct CfrStaticBuilder;

/// The tree, pockets and fixed values of a solve as the host is shown them, without history records. It asks the
/// internal API for the tree.
SolverStaticDto DescribeGame(const CfrStaticBuilder& builder);

}  // namespace quandrel
