#pragma once

#include "static/program/calculator_builder.h"
#include "static/tree/structure_tree.h"

namespace quandrel {

/// Raises `PreconditionException` unless the programs cover exactly the nodes of `tree`, in a workable order, with
/// finite values and with every slot inside a storage of modest size. The calculator checks none of this again.
void ValidatePrograms(const CfrCalculatorBuilder& programs, const StructureTree& tree);

/// Raises `PreconditionException` unless both players have a finite shift for every node of `tree`.
void ValidateShifts(const StructureEvs& evs, const StructureTree& tree);

}  // namespace quandrel
