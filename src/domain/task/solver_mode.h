#pragma once

#include "utilities/enum_names.h"

namespace quandrel {

/// The mode that is requested for a solver, or in which it works.
enum class SolverMode { Accurate, Performance, Stopped, StoppedExact, Report };
BOOST_DESCRIBE_ENUM(SolverMode, Accurate, Performance, Stopped, StoppedExact, Report)

using SolverModeNames = EnumNameMap<SolverMode>;

constexpr bool IsStopMode(SolverMode mode) { return mode == SolverMode::Stopped || mode == SolverMode::StoppedExact; }

}  // namespace quandrel
