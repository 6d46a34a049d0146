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
// of cells two of its largest radii wide; each sphere, largest first, is
// tested against the classes of its size and larger in the 27 cells around
// it, so that while no overlap is found every cell holds a bounded number of
// spheres and the search takes O(N) per class. Centres are finite, radii
// positive.
std::optional<OverlappingPair> FindOverlap(const Spheres& spheres);

}  // namespace photonsim
