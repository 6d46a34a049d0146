#pragma once

#include <cmath>
#include <cstdint>

#include "simulation/medium/medium.h"
#include "simulation/numbers/vec3.h"

namespace photonsim {

// Nothing at this distance or farther is ever hit or reached.
inline constexpr double NoHitDistance = 10000.0;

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

// The nearest scatterer a search found: its distance (the bound while there
// is none), its index and whether there is one.
struct NearestHit {
  double distance;
  std::int32_t index = 0;
  bool hit = false;
  bool operator==(const NearestHit&) const = default;

  // Taken when strictly nearer; among equal distances the lowest index, which
  // is what a search in index order keeps.
  void Offer(double t, std::int32_t candidate) {
    if (t < distance || (hit && t == distance && candidate < index)) {
      distance = t;
      index = candidate;
      hit = true;
    }
  }
};

// The nearest scatterer along the ray from `p` along `d` strictly nearer than
// `bound`, testing every one in index order. Treats the direction as a unit
// vector; a tangent ray, a root at distance 0 and a photon inside a sphere
// are no hit; among equal distances the lowest index wins.
NearestHit FindNearestScatterer(const MediumView& medium, const Vec3& p, const Vec3& d, double bound);

}  // namespace photonsim
