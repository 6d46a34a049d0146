#pragma once

#include <cstdint>

#include "simulation/photon_step.h"
#include "simulation/set_up.h"

namespace photonsim {

// How one path ended.
struct PathOutcome {
  double length = 0.0;
  std::int32_t scatterings = 0;
  Vec3 end;
  WallMarks marks;
  int histogramBin = NoBin;
};

// What an Initial followed by steps until the wall does: sets up a new medium
// and photon from `texts` and traces the path to its wall. With a grid, the
// grid is rebuilt over the new medium and searched instead.
PathOutcome TraceNextPath(SimulationState& state, const ParameterTexts& texts, char localeSeparator = '.',
                          ScattererGrid* grid = nullptr);

}  // namespace photonsim
