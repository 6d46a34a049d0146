#include "simulation/medium/sphere_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

constexpr double MaxCellsPerAxis = 1 << 21;
// Cells are this much wider than asked, so that a centre's cell, rounded,
// still puts every pair within the side in neighbouring cells.
constexpr double SideMargin = 1 + 0x1p-20;

std::int64_t CellsAlong(double extent, double side) {
  const double cells = extent / (side * SideMargin);
  if (!(cells >= 2)) return 1;  // also a side of 0 or an extent that is not finite
  return static_cast<std::int64_t>(std::min(std::floor(cells), MaxCellsPerAxis));
}

}  // namespace

SphereGrid::SphereGrid(const std::array<double, 3>& low, const std::array<double, 3>& high, double side,
                       std::size_t points)
    : low_(low) {
  // Points are numbered in 32 bits.
  if (points > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw SimulationError("a grid of spheres holds at most 2^31 - 1 of them, not " + std::to_string(points));
  }
  entries_.reserve(points);
  const double mostCells = static_cast<double>(points) * MaxCellsPerPoint + 64;
  std::array<double, 3> extent;
  for (int axis = 0; axis < 3; ++axis) {
    extent[axis] = high[axis] - low[axis];
    if (!(extent[axis] > 0)) extent[axis] = 0.0;
  }
  // Doubling from the smallest normal side ends in a few thousand steps.
  if (!(side > 0)) side = std::numeric_limits<double>::min();
  for (;;) {
    for (int axis = 0; axis < 3; ++axis) cells_[axis] = CellsAlong(extent[axis], side);
    if (static_cast<double>(cells_[0]) * static_cast<double>(cells_[1]) * static_cast<double>(cells_[2]) <= mostCells) {
      break;
    }
    side *= 2;
  }
  side_ = std::numeric_limits<double>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const auto cells = static_cast<double>(cells_[axis]);
    inverseSide_[axis] = cells_[axis] > 1 ? cells / extent[axis] : 0.0;
    if (cells_[axis] > 1) side_ = std::min(side_, extent[axis] / cells / SideMargin);
  }
  heads_.assign(static_cast<std::size_t>(cells_[0] * cells_[1] * cells_[2]), -1);
}

std::array<std::int64_t, 3> SphereGrid::CellOf(double x, double y, double z) const {
  const double place[3] = {x, y, z};
  std::array<std::int64_t, 3> cell;
  for (int axis = 0; axis < 3; ++axis) {
    const double c = (place[axis] - low_[axis]) * inverseSide_[axis];
    const auto last = static_cast<double>(cells_[axis] - 1);
    if (!(c > 0)) {
      cell[axis] = 0;
    } else if (c >= last) {
      cell[axis] = cells_[axis] - 1;
    } else {
      cell[axis] = static_cast<std::int64_t>(c);  // truncation is the floor here
    }
  }
  return cell;
}

void SphereGrid::Insert(std::int32_t item, double x, double y, double z, double radius) {
  const std::size_t cell = Index(CellOf(x, y, z));
  entries_.push_back({x, y, z, radius, item, heads_[cell]});
  heads_[cell] = static_cast<std::int32_t>(entries_.size() - 1);
}

}  // namespace photonsim
