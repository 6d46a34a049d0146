#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulation/medium/lazy_layout.h"
#include "simulation/medium/lazy_table.h"
#include "simulation/medium/medium.h"
#include "simulation/medium/nearest_scatterer.h"
#include "simulation/numbers/vec3.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// The memory each path's lazy medium keeps by default, and the least it
// takes: four times its empty tables, room for them to grow.
inline constexpr std::size_t DefaultLazyMemory = std::size_t{32} << 20;
inline constexpr std::size_t LeastLazyMemory = std::size_t{256} << 10;

// One path's medium at a time, of N centres independent and uniform in the
// box, drawn only where the photon comes near: a cell's count comes from the
// tree of binomial splits (LazyLayout), its centres are uniform in it, and
// both come from Philox keyed by the seed and counted by the path and the
// node or cell. Where the ray crosses a cell, the cell and those of its
// neighbours that the ray's line passes near enough to hold a sphere it
// hits are drawn and their centres tested in place, each cell once a search.
//
// FindNearest gives what testing every sphere of the medium in the order of
// their keys (cell id, then place in the cell) would give: the same formula,
// the same comparisons, the lowest key on ties, whatever order cells were
// drawn in. Indices are into the centres drawn so far, which View shows.
//
// A cell's contents depend on its key alone, so what was drawn can be
// forgotten and drawn again, the same, when the photon comes back: once the
// tables fill half the memory budget and one of them would soon grow, a
// search starts by forgetting every cell. The tables then stay within the
// budget unless a single search draws more than a quarter of one of them.
class LazyMedium {
 public:
  LazyMedium(const Parameters& parameters, std::uint64_t seed, std::size_t memoryBudget = DefaultLazyMemory);

  // Starts path `path`'s medium, with nothing drawn.
  void Reset(std::int64_t path);

  NearestHit FindNearest(const Vec3& p, const Vec3& d, double bound);

  // Whether `point`, in the box, lies strictly inside a sphere, as
  // InsideSphere tests it.
  bool Inside(const Vec3& point);

  // The centres drawn so far, with the medium's radius, cavity and
  // absorption; valid until the next search.
  MediumView View() const;

  // The place of drawn centre `index` in key order: its index in the
  // medium PlaceLazyMedium places whole.
  std::int64_t OrderOf(std::int32_t index);

  const LazyLayout& Layout() const { return layout_; }
  // Cells drawn since the path started, again each time one is drawn anew.
  std::int64_t CellsDrawn() const { return cellsDrawn_; }
  // The bytes the path's tables and centres take, and how often they were
  // forgotten.
  std::size_t Footprint() const;
  std::int64_t Forgettings() const { return forgettings_; }

  // Draws every cell in the order of its id: all N centres in key order.
  void DrawAll();

 private:
  struct Cell {
    std::int32_t first = 0;  // centres [first, first + count)
    std::int32_t count = 0;
    std::uint64_t searched = 0;  // the search that last tested its centres
  };
  // The nearest hit so far, with its sphere's key.
  struct Nearest {
    NearestHit hit;
    std::uint64_t key = 0;
    void Offer(double t, std::int32_t index, std::uint64_t candidateKey);
  };
  struct Ray;
  // How the walk reached a cell: a step along an axis, or none for the first.
  struct Move {
    int axis = -1;
    std::int64_t step = 0;
  };

  void Forget();
  void KeepWithinBudget();
  bool NearlyFull() const;
  std::int64_t CountOf(std::uint64_t leafId);
  std::uint64_t PlaceOf(const CellIndex& cell) const;
  Cell& Drawn(const CellIndex& cell);
  void NeighbourRange(const CellIndex& cell, CellIndex& from, CellIndex& to) const;
  void OfferNear(const Ray& ray, const CellIndex& cell, double widening, std::uint64_t search, const Move& move,
                 Nearest& nearest);
  void OfferEach(const Ray& ray, std::int32_t first, std::int32_t count, Nearest& nearest) const;
  void FollowCells(const Ray& ray, Nearest& nearest);
  void SearchBoxes(const Ray& ray, Nearest& nearest);
  CellIndex CellAt(const std::array<double, 3>& point) const;

  LazyLayout layout_;
  Cavity cavity_;
  Absorption absorption_;
  std::uint64_t seed_;
  std::size_t memoryBudget_;
  std::uint64_t path_ = 0;
  LazyTable<std::int64_t> nodeCounts_;  // by node id: its count, once its parent was split
  LazyTable<Cell> cells_;               // by PlaceOf
  std::vector<double> x_, y_, z_;
  std::vector<std::uint64_t> keys_;
  std::int64_t cellsDrawn_ = 0;
  std::int64_t forgettings_ = 0;
  std::uint64_t searches_ = 0;
};

// Every centre of path `path`'s lazy medium in key order: what the lazy
// search sees, for a count up to MaxScatterers.
void PlaceLazyMedium(Medium& medium, const Parameters& parameters, std::uint64_t seed, std::int64_t path);

}  // namespace photonsim
