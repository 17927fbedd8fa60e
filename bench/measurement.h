#pragma once

#include <cstdint>

#include "support/spots.h"

namespace quandrel::bench {

/// The thread limit of the scaling figure, which a machine with no more processors measures with them all.
constexpr int kEightThreads = 8;

/// What one spot costs. Times are in seconds and sizes in bytes.
struct Measurement {
  int Iterations = 0;
  uint32_t Signature = 0;  ///< Of the root's node info and the history of the exploitability.
  double Regrets = 0;

  double Sweep = 0;
  double LightIteration = 0;
  double Solve = 0;  ///< From Calculate until the client's status is Finished.
  double Save = 0;   ///< From then until the file is in place.
  double Load = 0;   ///< In a new process, from Calculate until the root's node info.
  double PeakMemory = 0;
  double SlowestPoll = 0;  ///< Includes its wait for a processor, since the solve has them all.
  double SlowestPollOnOneThread = 0;

  /// A light iteration of the opening: as it is, on one thread, on eight (or all if fewer), and with rake.
  double Opening = 0;
  double OpeningOnOneThread = 0;
  double OpeningOnEightThreads = 0;
  double OpeningWithRake = 0;
};

/// Each cost at its best of several runs, all in fresh processes. Raises if the EVs, solved or loaded, are not the
/// spot's, or if two runs disagree.
Measurement Measure(const Spot& spot, int runs);

}  // namespace quandrel::bench
