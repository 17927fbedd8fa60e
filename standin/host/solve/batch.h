#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/library/library.h"
#include "host/solve/node_result.h"
#include "host/solve/solve.h"

namespace quandrel::host {

/// One flop of a batch, solved.
struct FlopResult {
  std::string Id;
  host::Spot Spot;
  host::Progress Progress;
  NodeResult Root;
};

/// Ctrl-C stopped a batch. The flops before the one under way are solved and saved.
struct BatchInterrupted : Interrupted {
  std::vector<FlopResult> Finished;
  size_t Count = 0;  ///< Of all the batch's flops.
};

/// Hears of the progress of the flop with this index.
using BatchListener = std::function<void(size_t flop, size_t flops, const Progress& progress)>;

/// Solves `key` on each of `flops`, such as "Ks7d2c,Th9h8h", one after another, or loads the solutions that are saved.
/// The key's own flop is left out. The solves that have not finished are cancelled when this raises, as
/// `BatchInterrupted` on Ctrl-C.
std::vector<FlopResult> SolveBatch(const Library& library, const std::string& key, const std::string& flops,
                                   const BatchListener& listener);

}  // namespace quandrel::host
