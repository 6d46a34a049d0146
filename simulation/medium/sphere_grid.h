#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace photonsim {

// Spheres in cells of a box by their centres, each cell holding a list of
// those inserted in it, so that all centres within one cell's side of a
// place are in the 27 cells around it; each is kept with its centre and
// radius, so that a search reads one place in memory a sphere. Cells are at
// least `side` wide and no more than about `points` times MaxCellsPerPoint in
// number, so a coarser grid serves few spheres in a wide box; a centre
// outside the box counts in its border cell, which keeps every pair within a
// side in neighbouring cells.
class SphereGrid {
 public:
  static constexpr std::size_t MaxCellsPerPoint = 4;

  SphereGrid(const std::array<double, 3>& low, const std::array<double, 3>& high, double side, std::size_t points);

  // A sphere listed, numbered `item` by whoever lists it.
  struct Entry {
    double x, y, z, radius;
    std::int32_t item;
    std::int32_t next;  // the entry listed after it in its cell, -1 for none
  };

  // Lists sphere `item` of centre (x, y, z); at most `points` are listed.
  void Insert(std::int32_t item, double x, double y, double z, double radius);

  // Calls visit(entry) for every sphere listed in the 27 cells around (x, y,
  // z), those of its own cell first (where a search for an overlap ends
  // soonest), until it returns false; returns whether it never did.
  template <typename Visit>
  bool VisitNeighbours(double x, double y, double z, Visit&& visit) const {
    const std::array<std::int64_t, 3> centre = CellOf(x, y, z);
    const auto visitCell = [&](std::size_t cell) {
      for (std::int32_t e = heads_[cell]; e >= 0;) {
        const Entry& entry = entries_[static_cast<std::size_t>(e)];
        if (!visit(entry)) return false;
        e = entry.next;
      }
      return true;
    };
    const std::size_t own = Index(centre);
    if (!visitCell(own)) return false;
    std::array<std::int64_t, 3> lo, hi;
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = centre[axis] > 0 ? centre[axis] - 1 : 0;
      hi[axis] = centre[axis] + 1 < cells_[axis] ? centre[axis] + 1 : centre[axis];
    }
    for (std::int64_t i = lo[0]; i <= hi[0]; ++i) {
      for (std::int64_t j = lo[1]; j <= hi[1]; ++j) {
        for (std::int64_t k = lo[2]; k <= hi[2]; ++k) {
          const std::size_t cell = Index({i, j, k});
          if (cell != own && !visitCell(cell)) return false;
        }
      }
    }
    return true;
  }

  // The cell a centre at (x, y, z) is listed in, numbered along z fastest:
  // spheres taken in this order are near in memory when near in space.
  std::size_t CellNumber(double x, double y, double z) const { return Index(CellOf(x, y, z)); }

  // How far apart two centres at least are when they are not in neighbouring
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
  std::vector<std::int32_t> heads_;  // the last entry listed in each cell, -1 for none
  std::vector<Entry> entries_;       // in the order listed
};

}  // namespace photonsim
