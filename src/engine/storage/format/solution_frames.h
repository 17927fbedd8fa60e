#pragma once

#include <span>
#include <vector>

#include "engine/activity/cfr_viewer.h"

class SolverFrameDto;

namespace quandrel {

class RiverData;
struct Street;

/// A solution cut into frames of about a megabyte: the flop's, the turn's, then those of the river summary. A frame is
/// filled only when it is asked for, on any thread.
class SolutionFrames {
 public:
  /// `solution` must outlive this object.
  explicit SolutionFrames(const CfrViewer::Data& solution);

  size_t Count() const { return street_parts_.size() + river_frame_count_; }

  /// Never leaves `frame` empty. Strategies are written as probabilities.
  void Fill(size_t index, SolverFrameDto& frame) const;

 private:
  struct StreetPart {
    const quandrel::Street* Street = nullptr;
    std::span<const int> Nodes;
  };

  const CfrViewer::Data& solution_;
  std::vector<StreetPart> street_parts_;
  std::vector<const RiverData*> rivers_;
  size_t rivers_per_frame_ = 1;
  size_t river_frame_count_ = 0;
};

}  // namespace quandrel
