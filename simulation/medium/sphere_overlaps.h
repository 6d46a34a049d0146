#pragma once

#include <cstddef>
#include <optional>

#include "simulation/medium/spheres.h"

namespace photonsim {

// Two spheres that overlap, by index, first < second.
struct OverlappingPair {
  std::size_t first = 0;
  std::size_t second = 0;
  bool operator==(const OverlappingPair&) const = default;
};

// A pair of `spheres` that overlap, as Overlap tests them, or none. Spheres
// are sorted into classes of radii within a factor 2, each listed in a grid
// of cells two of its largest radii wide over its own centres; each sphere,
// the largest class first, is tested against its own class and the larger
// ones in the 27 cells around it, so that while no overlap is found a cell
// holds a bounded number of spheres and the search takes O(N) a class.
// (A class whose grid had to be coarsened, a few spheres spread over a wide
// box, may hold more a cell.) Centres are finite, radii positive.
std::optional<OverlappingPair> FindOverlap(const Spheres& spheres);

}  // namespace photonsim
