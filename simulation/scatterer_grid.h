#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simulation/scatterer_candidate.h"
#include "simulation/simd_target.h"
#include "simulation/simulation_state.h"

namespace photonsim {

// A uniform grid over one medium's scatterers, about one scatterer a cell,
// each listed in the cell of its centre; cells are at least as wide as a
// sphere widened by a safety margin. It answers the nearest-scatterer search with exactly the brute-force
// result: it walks the cells along the ray and tests the scatterers it meets
// with the same formula and the same comparisons. Where its geometric
// reasoning does not hold (sizes or radius of 0 or less, magnitudes where the
// formula could overflow) it declines, and the caller searches by brute
// force. A direction of about unit length is followed cell by cell; one far
// from it (the formula then reaches sideways) is searched in growing boxes.
class ScattererGrid {
 public:
  explicit ScattererGrid(SimdTarget target = BestSimdTarget()) : target_(target) {}

  // Rebuilds over the state's current medium.
  void Build(const SimulationState& state);

  // Whether FindNearest may answer for the photon as the state holds it now.
  bool Answers(const SimulationState& state) const;

  // Same contract as FindNearestScatterer.
  void FindNearest(const SimulationState& state, double& best, std::int32_t& index, bool& hit) const;

  // How the searches so far were answered: by walking the cells along the
  // ray, by growing boxes around it, or by testing every scatterer.
  struct SearchCounts {
    std::int64_t walks = 0;
    std::int64_t boxes = 0;
    std::int64_t fullScans = 0;
  };
  const SearchCounts& Counts() const { return counts_; }

 private:
  struct Medium {
    std::int32_t count = 0;
    double radius = 0.0;
    double lx = 0.0, ly = 0.0, l = 0.0;
    std::uint32_t seed = 0;
    bool operator==(const Medium&) const = default;
  };
  // The ray and what the search has found so far.
  struct Query;
  using CellRange = std::array<std::int64_t, 3>;

  static Medium MediumOf(const SimulationState& state);
  void VisitCells(const Query& query, const CellRange& from, const CellRange& to, NearestHit& nearest) const;
  void WalkAlongRay(const Query& query, std::int64_t border, NearestHit& nearest) const;
  bool SearchGrowingBoxes(const Query& query, NearestHit& nearest) const;
  void ChooseCells(std::int32_t count, double narrowest);
  void SortByCell(const SimulationState& state);
  std::size_t CellIndex(const std::array<std::int64_t, 3>& cell) const;

  SimdTarget target_;
  mutable SearchCounts counts_;
  bool built_ = false;
  Medium medium_;
  double margin_ = 0.0;
  std::array<double, 3> low_{};
  std::array<double, 3> sizes_{};
  double cellSide_ = 0.0;
  std::array<std::int64_t, 3> cells_{};
  std::vector<std::int32_t> cellStart_;  // scatterers of cell c: items_[cellStart_[c] .. cellStart_[c + 1])
  std::vector<std::int32_t> items_;
  // Scratch of Build, kept to spare allocations.
  std::vector<std::uint32_t> cellOfItem_;
  std::vector<std::int32_t> fill_;
};

}  // namespace photonsim
