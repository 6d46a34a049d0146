#pragma once

#include <cstdint>

#include "simulation/parameters.h"
#include "simulation/vec3.h"

namespace photonsim {

// The photon of one path and what the path has gathered so far.
struct Photon {
  Vec3 position;
  Vec3 direction;
  double length = 0.0;  // sum of the step distances
  std::int32_t scatterings = 0;
  bool done = false;  // reached a wall

  // At the centre of the incident face, with the entered direction.
  static Photon Entering(const Cavity& cavity, const Vec3& direction) {
    return {{cavity.lx / 2, cavity.ly / 2, 0.0}, direction};
  }
};

}  // namespace photonsim
