#pragma once

#include "static/showdown/leaf_kernels.h"

// The leaf kernels one leaf and one pocket at a time, in plain arithmetic. Each sum is made in the order of the vector
// kernels, so those must give these bits on every processor.
namespace quandrel {

void EvaluateFoldsPlainly(const Leaves& leaves, const SweepPlan& plan, float runouts);
void EvaluateRiverShowdownsPlainly(const Leaves& leaves, const SweepPlan& plan);
void AddMatrixProductsPlainly(const Leaves& leaves, const RunoutMatrix& matrix, float ConfrontationEvs::*payoff);

}  // namespace quandrel
