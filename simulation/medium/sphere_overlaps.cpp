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

struct Bounds {
  std::array<double, 3> low, high;
};

// The box that holds the centres order[first, end).
Bounds BoundsOf(const Spheres& spheres, const std::vector<std::size_t>& order, std::size_t first, std::size_t end) {
  const std::size_t a = order[first];
  Bounds bounds{{spheres.x[a], spheres.y[a], spheres.z[a]}, {spheres.x[a], spheres.y[a], spheres.z[a]}};
  for (std::size_t place = first; place < end; ++place) {
    const std::size_t i = order[place];
    const double centre[3] = {spheres.x[i], spheres.y[i], spheres.z[i]};
    for (int axis = 0; axis < 3; ++axis) {
      bounds.low[axis] = std::min(bounds.low[axis], centre[axis]);
      bounds.high[axis] = std::max(bounds.high[axis], centre[axis]);
    }
  }
  return bounds;
}

}  // namespace

std::optional<OverlappingPair> FindOverlap(const Spheres& spheres) {
  if (spheres.Count() < 2) return std::nullopt;
  std::vector<std::size_t> order(spheres.Count());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return spheres.radius[a] > spheres.radius[b]; });
  // The classes from the largest radii down, each a run of `order`, with one
  // grid each over its own centres: a cell two of the class's largest radii wide reaches every
  // sphere of it that a sphere no larger overlaps. A grid's items are places
  // in its run.
  std::vector<std::size_t> classStart;
  std::vector<SphereGrid> grids;
  for (std::size_t place = 0; place < order.size();) {
    const int exponent = ClassOf(spheres.radius[order[place]]);
    std::size_t end = place;
    while (end < order.size() && ClassOf(spheres.radius[order[end]]) == exponent) ++end;
    classStart.push_back(place);
    const Bounds bounds = BoundsOf(spheres, order, place, end);
    grids.emplace_back(bounds.low, bounds.high, std::ldexp(1.0, exponent + 1), end - place);
    place = end;
  }
  classStart.push_back(order.size());
  std::optional<OverlappingPair> found;
  std::size_t own = 0;
  for (std::size_t place = 0; place < order.size(); ++place) {
    const std::size_t i = order[place];
    while (place >= classStart[own + 1]) ++own;
    for (std::size_t larger = 0; larger <= own && !found; ++larger) {
      grids[larger].VisitNeighbours(spheres.x[i], spheres.y[i], spheres.z[i], [&](std::int32_t item) {
        const std::size_t j = order[classStart[larger] + static_cast<std::size_t>(item)];
        if (!Overlap(spheres, i, j)) return true;
        found = OverlappingPair{std::min(i, j), std::max(i, j)};
        return false;
      });
    }
    if (found) return found;
    grids[own].Insert(static_cast<std::int32_t>(place - classStart[own]), spheres.x[i], spheres.y[i], spheres.z[i]);
  }
  return std::nullopt;
}

}  // namespace photonsim
