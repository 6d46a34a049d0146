#pragma once

#include <vector>

#include "simulation/medium/spheres.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// What a user checks a packing with.
struct PackingStats {
  // The spheres' volume inside the box over the box's volume, overlaps
  // counted as often as they are covered: a hard packing's filled share.
  double packingFraction = 0.0;
  // The smallest distance between the surfaces of two spheres, negative
  // where spheres overlap; infinite with fewer than two spheres.
  double smallestGap = 0.0;
  // The radial distribution function of the centres inside the box, one value
  // a bin: the pairs whose distance lies in the bin over the pairs that many
  // centres independent and uniform in the same box would give on average.
  // That mean is exact for a box, walls and all, so a medium of independent
  // centres gives 1 at every distance.
  std::vector<double> pairCorrelation;
};

// The stats of `spheres` in `cavity`, g(r) in the bins [binEdges[k],
// binEdges[k + 1]). A sphere a wall cuts has its volume inside the box found
// by Gauss-Legendre quadrature in z and x, each piece between the places
// where the cut's shape changes, of the exact chord along y; any other is
// wholly in or out. Throws SimulationError for edges that do not rise from 0
// or more to at most the box's narrowest side (past which the exact mean is
// not this one), for a box that is not finite and positive, or for spheres
// that are not finite with positive radii.
PackingStats MeasurePacking(const Spheres& spheres, const Cavity& cavity, const std::vector<double>& binEdges);

}  // namespace photonsim
