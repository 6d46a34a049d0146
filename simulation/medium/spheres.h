#pragma once

#include <cstddef>
#include <numbers>
#include <vector>

namespace photonsim {

// Spheres each of its own radius: sphere i has centre (x[i], y[i], z[i]) and
// radius radius[i]; the four arrays are equally long.
struct Spheres {
  std::vector<double> x, y, z, radius;

  std::size_t Count() const { return radius.size(); }
  void Add(double cx, double cy, double cz, double r) {
    x.push_back(cx);
    y.push_back(cy);
    z.push_back(cz);
    radius.push_back(r);
  }
  bool operator==(const Spheres&) const = default;
};

// Whether spheres i and j of `spheres` overlap: their centres are nearer than
// the sum of their radii. Spheres that touch do not.
inline bool Overlap(const Spheres& spheres, std::size_t i, std::size_t j) {
  const double dx = spheres.x[i] - spheres.x[j], dy = spheres.y[i] - spheres.y[j], dz = spheres.z[i] - spheres.z[j];
  const double reach = spheres.radius[i] + spheres.radius[j];
  return dx * dx + dy * dy + dz * dz < reach * reach;
}

inline double SphereVolume(double radius) { return 4.0 / 3.0 * std::numbers::pi * radius * radius * radius; }

}  // namespace photonsim
