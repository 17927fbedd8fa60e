/*
 * Makes one calculator pass for each player over a river, with a listener that writes into the
 * backup, and empties the backup if anything throws.
 */
#include "solver/river/runouts_slice.h"

#include "solver/backup/cfr_backup_writer.h"

namespace quandrel {

Pair<RootCalculatorTarget> RunoutsSlice::Calculate(const RiverCumulativeSource& source, Pass pass) try {
  backup_.Select(source.Street());
  CfrBackupWriter writer(backup_);
  pass.Listener = &writer;
  return MakePair([&](Owner hero) {
    pass.Hero = hero;
    return source.Calculate(calculator_, strategies_, pass);
  });
} catch (...) {
  Clear();
  throw;
}

}  // namespace quandrel
