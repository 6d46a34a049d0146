#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace photonsim {

// Points in cells of a box, each cell holding a list of the points inserted
// in it, so that all points within one cell's side of a place are in the 27
// cells around it. Cells are at least `side` wide and no more than about
// `points` times MaxCellsPerPoint in number, so a coarser grid serves many
// points in a wide box; a point outside the box counts in its border cell,
// which keeps every pair within a side in neighbouring cells.
class SphereGrid {
 public:
  static constexpr std::size_t MaxCellsPerPoint = 4;

  SphereGrid(const std::array<double, 3>& low, const std::array<double, 3>& high, double side, std::size_t points);

  // Lists point `item` (a number below `points`, each once) at (x, y, z).
  void Insert(std::int32_t item, double x, double y, double z);

  // Calls visit(item) for every point listed in the 27 cells around (x, y,
  // z) until it returns false; returns whether it never did.
  template <typename Visit>
  bool VisitNeighbours(double x, double y, double z, Visit&& visit) const {
    const std::array<std::int64_t, 3> centre = CellOf(x, y, z);
    std::array<std::int64_t, 3> lo, hi;
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = centre[axis] > 0 ? centre[axis] - 1 : 0;
      hi[axis] = centre[axis] + 1 < cells_[axis] ? centre[axis] + 1 : centre[axis];
    }
    for (std::int64_t i = lo[0]; i <= hi[0]; ++i) {
      for (std::int64_t j = lo[1]; j <= hi[1]; ++j) {
        for (std::int64_t k = lo[2]; k <= hi[2]; ++k) {
          for (std::int32_t item = heads_[Index({i, j, k})]; item >= 0; item = next_[static_cast<std::size_t>(item)]) {
            if (!visit(item)) return false;
          }
        }
      }
    }
    return true;
  }

  // The cell a point at (x, y, z) is listed in, numbered along z fastest:
  // points taken in this order are near in memory when near in space.
  std::size_t CellNumber(double x, double y, double z) const { return Index(CellOf(x, y, z)); }

  // How far apart two points at least are when they are not in neighbouring
  // cells: at least the side asked for; infinite when every cell neighbours
  // every other.
  double Side() const { return side_; }

 private:
  std::array<std::int64_t, 3> CellOf(double x, double y, double z) const;
  std::size_t Index(const std::array<std::int64_t, 3>& cell) const {
    return static_cast<std::size_t>((cell[0] * cells_[1] + cell[1]) * cells_[2] + cell[2]);
  }

  std::array<double, 3> low_;
  std::array<double, 3> inverseSide_;
  std::array<std::int64_t, 3> cells_;
  double side_ = 0.0;
  std::vector<std::int32_t> heads_;  // first point of each cell, -1 for none
  std::vector<std::int32_t> next_;   // the point listed after each in its cell
};

}  // namespace photonsim
