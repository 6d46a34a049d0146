#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simulation/medium/medium.h"
#include "simulation/medium/nearest_scatterer.h"
#include "simulation/numbers/simd_target.h"

namespace photonsim {

// A uniform grid over one medium's scatterers, about one scatterer a cell,
// each listed in the cell of its centre, in slots of a fixed number a cell so
// that one pass over the centres fills it (the few a full cell cannot take
// are tested on every search); cells are at least as wide as a sphere widened
// by a safety margin. It answers the nearest-scatterer search with exactly the brute-force
// result: it walks the cells along the ray and tests the scatterers it meets
// with the same formula and the same comparisons. Where its geometric
// reasoning does not hold (sizes or radius of 0 or less, magnitudes where the
// formula could overflow), and over a medium it was not built for, it tests
// every scatterer as the brute force does. A direction of about unit length is followed a cell's length at a
// time; one far from it (the formula then reaches sideways) is searched in growing boxes.
class ScattererGrid {
 public:
  explicit ScattererGrid(SimdTarget target = BestSimdTarget()) : target_(target) {}

  // Rebuilds over `medium`; to be called again whenever its centres change.
  void Build(const MediumView& medium);

  // FindNearestScatterer's result, bit for bit.
  NearestHit FindNearest(const MediumView& medium, const Vec3& p, const Vec3& d, double bound) const;

  // How the searches so far were answered: by walking the cells along the
  // ray, by growing boxes around it, or by testing every scatterer.
  struct SearchCounts {
    std::int64_t walks = 0;
    std::int64_t boxes = 0;
    std::int64_t bruteForce = 0;
  };
  const SearchCounts& Counts() const { return counts_; }

 private:
  // What identifies the medium the grid was built over.
  struct BuiltFor {
    std::int32_t scatterers = 0;
    double radius = 0.0;
    Cavity cavity;
    const double* x = nullptr;
    const double* y = nullptr;
    const double* z = nullptr;
    bool operator==(const BuiltFor&) const = default;
  };
  // The ray and what the search has found so far.
  struct Query;
  using CellRange = std::array<std::int64_t, 3>;

  static BuiltFor Identify(const MediumView& medium);
  bool Answers(const MediumView& medium, const Vec3& p, const Vec3& d) const;
  // The cells from `lo` to `hi`, both within the grid, lo <= hi.
  void VisitCells(const Query& query, const CellRange& lo, const CellRange& hi, NearestHit& nearest) const;
  // Scatterers gathered from cells, up to GatherSlots, to be tested at once.
  static constexpr std::size_t GatherSlots = 512;
  struct Gathered {
    std::array<std::int32_t, GatherSlots> items;
    std::size_t taken = 0;
  };
  void GatherCells(const Query& query, const CellRange& lo, const CellRange& hi, Gathered& gathered,
                   NearestHit& nearest) const;
  static void OfferGathered(const Query& query, Gathered& gathered, NearestHit& nearest);
  void GatherCellsOutside(const Query& query, CellRange low, CellRange high, const CellRange& seenLow,
                          const CellRange& seenHigh, Gathered& gathered, NearestHit& nearest) const;
  void WalkAlongRay(const Query& query, std::int64_t border, double reach, NearestHit& nearest) const;
  bool SearchGrowingBoxes(const Query& query, NearestHit& nearest) const;
  static void OfferEach(const Query& query, const std::int32_t* items, std::size_t count, NearestHit& nearest);
  void ChooseCells(std::int32_t count, double narrowest);
  void FillCells(const MediumView& medium);
  std::size_t CellIndex(const std::array<std::int64_t, 3>& cell) const;

  SimdTarget target_;
  mutable SearchCounts counts_;
  bool built_ = false;
  BuiltFor builtFor_;
  double margin_ = 0.0;
  std::array<double, 3> low_{};
  std::array<double, 3> sizes_{};
  double cellSide_ = 0.0;
  std::array<std::int64_t, 3> cells_{};
  std::size_t capacity_ = 0;              // slots a cell
  std::vector<std::uint16_t> cellCount_;  // scatterers of cell c: slots_[c capacity_ .. + cellCount_[c])
  std::vector<std::int32_t> slots_;
  std::vector<std::int32_t> overflow_;  // scatterers whose cell was full
  // Scratch of Build, kept to spare allocations.
  std::vector<std::uint32_t> cellOfItem_;
};

}  // namespace photonsim
