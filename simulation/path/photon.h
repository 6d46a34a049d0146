#pragma once

#include <cstdint>

#include "simulation/numbers/vec3.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// The photon of one path and what the path has gathered so far.
struct Photon {
  Vec3 position;
  Vec3 direction;
  double length = 0.0;  // sum of the step distances
  std::int32_t scatterings = 0;
  bool done = false;  // reached a wall
  // What the photon still carries; each exit through a wall takes its share.
  double weight = 1.0;
  std::int32_t wallReflections = 0;
  // The shares that left so far: through z = L, through z = 0, through the
  // side walls (and, for a step that reached no wall, nowhere).
  double transmitted = 0.0;
  double reflected = 0.0;
  double lost = 0.0;

  // At the centre of the incident face, with the entered direction.
  static Photon Entering(const Cavity& cavity, const Vec3& direction) {
    return {{cavity.lx / 2, cavity.ly / 2, 0.0}, direction};
  }
};

}  // namespace photonsim
