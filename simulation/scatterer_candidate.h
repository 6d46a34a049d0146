#pragma once

#include <cmath>
#include <cstdint>

#include "simulation/vec3.h"

namespace photonsim {

// One scatterer tested against the ray, as the brute-force search writes it:
// every search evaluates exactly this, so all of them agree bit for bit.
// Returns the nearer root when it is a hit ahead of the photon.
inline bool ScattererRoot(const Vec3& p, const Vec3& d, double cx, double cy, double cz, double rr, double& t) {
  const double ex = p.x - cx, ey = p.y - cy, ez = p.z - cz;
  const double b = 2 * (ex * d.x + ey * d.y + ez * d.z);
  const double c = (ex * ex + ey * ey + ez * ez) - rr;
  const double disc = b * b - 4 * c;
  if (!(disc > 0)) return false;
  t = (-b - std::sqrt(disc)) / 2;
  return t > 0;
}

// Search state: the nearest distance so far (initially the bound), the index
// of the scatterer found and whether any was.
struct NearestHit {
  double best;
  std::int32_t index;
  bool hit;

  // Taken when strictly nearer; among equal distances the lowest index, which
  // is what a search in index order keeps.
  void Offer(double t, std::int32_t candidate) {
    if (t < best || (hit && t == best && candidate < index)) {
      best = t;
      index = candidate;
      hit = true;
    }
  }
};

}  // namespace photonsim
