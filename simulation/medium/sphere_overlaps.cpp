#include "simulation/medium/sphere_overlaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "simulation/medium/sphere_grid.h"

namespace photonsim {
namespace {

// Radii in [2^(e-1), 2^e) form class e.
int ClassOf(double radius) {
  int exponent = 0;
  std::frexp(radius, &exponent);
  return exponent;
}

// One class of radii: its spheres in the order of their cells, so that the
// spheres of neighbouring cells are near in memory, and its grid, whose
// items are places in that order.
struct RadiusClass {
  SphereGrid grid;
  Spheres spheres;
  std::vector<std::size_t> index;  // of each in the sample
};

// The class of the spheres order[first, end), all of class `exponent`: a
// cell two of the class's largest radii wide reaches every sphere of it that
// a sphere no larger overlaps.
RadiusClass MakeClass(const Spheres& spheres, const std::vector<std::size_t>& order, std::size_t first, std::size_t end,
                      int exponent) {
  std::array<double, 3> low{spheres.x[order[first]], spheres.y[order[first]], spheres.z[order[first]]};
  std::array<double, 3> high = low;
  for (std::size_t place = first; place < end; ++place) {
    const std::size_t i = order[place];
    const double centre[3] = {spheres.x[i], spheres.y[i], spheres.z[i]};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], centre[axis]);
      high[axis] = std::max(high[axis], centre[axis]);
    }
  }
  RadiusClass radiusClass{SphereGrid(low, high, std::ldexp(1.0, exponent + 1), end - first), {}, {}};
  std::vector<std::pair<std::size_t, std::size_t>> cells;  // cell, sphere
  cells.reserve(end - first);
  for (std::size_t place = first; place < end; ++place) {
    const std::size_t i = order[place];
    cells.emplace_back(radiusClass.grid.CellNumber(spheres.x[i], spheres.y[i], spheres.z[i]), i);
  }
  std::sort(cells.begin(), cells.end());
  for (const auto& [cell, i] : cells) {
    radiusClass.spheres.Add(spheres.x[i], spheres.y[i], spheres.z[i], spheres.radius[i]);
    radiusClass.index.push_back(i);
  }
  return radiusClass;
}

// Whether sphere `place` of `own` overlaps one listed in `other`'s grid,
// which it then names.
bool FindNeighbour(const RadiusClass& own, std::size_t place, const RadiusClass& other, std::size_t& found) {
  const Spheres& a = own.spheres;
  return !other.grid.VisitNeighbours(a.x[place], a.y[place], a.z[place], [&](const SphereGrid::Entry& b) {
    const double dx = a.x[place] - b.x, dy = a.y[place] - b.y, dz = a.z[place] - b.z;
    const double reach = a.radius[place] + b.radius;
    if (!(dx * dx + dy * dy + dz * dz < reach * reach)) return true;  // Overlap's test
    found = other.index[static_cast<std::size_t>(b.item)];
    return false;
  });
}

}  // namespace

std::optional<OverlappingPair> FindOverlap(const Spheres& spheres) {
  if (spheres.Count() < 2) return std::nullopt;
  std::vector<std::size_t> order(spheres.Count());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return spheres.radius[a] > spheres.radius[b]; });
  std::vector<RadiusClass> classes;  // from the largest radii down
  for (std::size_t first = 0; first < order.size();) {
    const int exponent = ClassOf(spheres.radius[order[first]]);
    std::size_t end = first;
    while (end < order.size() && ClassOf(spheres.radius[order[end]]) == exponent) ++end;
    classes.push_back(MakeClass(spheres, order, first, end, exponent));
    first = end;
  }
  for (std::size_t own = 0; own < classes.size(); ++own) {
    RadiusClass& radiusClass = classes[own];
    for (std::size_t place = 0; place < radiusClass.index.size(); ++place) {
      for (std::size_t larger = 0; larger <= own; ++larger) {
        std::size_t other = 0;
        if (FindNeighbour(radiusClass, place, classes[larger], other)) {
          const std::size_t i = radiusClass.index[place];
          return OverlappingPair{std::min(i, other), std::max(i, other)};
        }
      }
      const Spheres& ownSpheres = radiusClass.spheres;
      radiusClass.grid.Insert(static_cast<std::int32_t>(place), ownSpheres.x[place], ownSpheres.y[place],
                              ownSpheres.z[place], ownSpheres.radius[place]);
    }
  }
  return std::nullopt;
}

}  // namespace photonsim
