// A continuum walk through a slab 0 < z < L between mirror side walls, an
// infinite slab: exponential free paths of mean ℓ and isotropic scattering,
// so that ℓ* = ℓ. The side walls turn neither z nor the path's length, so
// the walk follows z alone. The walk enters at z = 0 along the normal.
#pragma once

#include <random>

#include "tests/continuum_walk.h"

namespace photonsim {

struct SlabExit {
  bool transmitted;
  double length;
};

inline SlabExit WalkThroughSlab(std::mt19937_64& random, double meanFreePath, double thickness) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double z = 0;
  double cosine = 1;
  double length = 0;
  for (;;) {
    const double flight = FreePath(random, meanFreePath);
    const double next = z + flight * cosine;
    if (next >= thickness) return {true, length + (thickness - z) / cosine};
    if (next <= 0) return {false, length + z / -cosine};
    z = next;
    length += flight;
    cosine = 2 * unit(random) - 1;
  }
}

}  // namespace photonsim
