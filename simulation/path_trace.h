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
// and photon from `texts` and traces the path to its wall.
PathOutcome TraceNextPath(SimulationState& state, const ParameterTexts& texts, char localeSeparator = '.');

}  // namespace photonsim
