#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

namespace quandrel {

/// Runs `check` with the kernels of each instruction set that this machine has.
template <class Check>
void ForEachVectorTarget(Check check) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(target);
    check();
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace quandrel
