/*
 * Tests every scatterer of the medium in index order with ScattererRoot and keeps the nearest root
 * below the bound.
 */
#include "simulation/medium/nearest_scatterer.h"

namespace photonsim {

NearestHit FindNearestScatterer(const MediumView& medium, const Vec3& p, const Vec3& d, double bound) {
  NearestHit nearest{bound};
  if (medium.scatterers <= 0) return nearest;  // an empty medium never computes R², which may overflow
  const double rr = medium.radius * medium.radius;
  for (std::int32_t i = 0; i < medium.scatterers; ++i) {
    double t = 0.0;
    // Strict <: a root equal to the bound, or to an earlier hit, is not taken, so ties keep the
    // lowest index.
    if (ScattererRoot(p, d, medium.x[i], medium.y[i], medium.z[i], rr, t) && t < nearest.distance) {
      nearest.distance = t;
      nearest.index = i;
      nearest.hit = true;
    }
  }
  return nearest;
}

}  // namespace photonsim
