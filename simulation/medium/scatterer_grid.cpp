#include "simulation/medium/scatterer_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "simulation/medium/nearest_scatterer.h"
#include "simulation/medium/root_bounds.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/rounding.h"

namespace photonsim {
namespace {

// Sizes, radius and positions up to MaxLength, and direction components up
// to MaxDirectionComponent, keep every product of the formula finite, so
// skipping far scatterers cannot hide an overflow. The search's own bounds
// grow as |d|^4 S^2 (a root's rounding, about |d| S, squared and scaled by
// |d|^2 - 1): with components up to this they stay below 10^270 for every
// S up to MaxLength. Longer directions are searched by testing every sphere,
// which gives the same results.
constexpr double MaxGridDirection = 1e20;
constexpr double NeverReached = std::numeric_limits<double>::max();
// Cells per scatterer at most, and per axis at most.
constexpr double MaxCellsPerScatterer = 4.0;
constexpr double MaxCellsPerAxis = 1 << 20;
// A cell's slots: its mean count plus this many standard deviations, and at
// most what a count of 16 bits holds, in whole runs.
constexpr double SlotDeviations = 3.0;
constexpr double MaxSlots = 0xFFF8;
// Slots come in runs of this many, copied as one; a search gathers up to
// GatherSlots of them before it tests them.
constexpr std::size_t SlotRun = 8;
// The cell arithmetic: a centre's cell, (c - low) × (1 / side), takes 3
// roundings; a cell face, low + k × side, 2; a face of a walk's box, a point
// of the ray widened and scaled, (p + t d ± w - low) × (1 / side), 6. The
// bound allows for far more, the additions of a walk from crossing to crossing
// over 3 MaxCellsPerAxis cells, at the cost of a margin of some millionths of
// a cell. Every such position is off by at most CellRounding times the
// largest distance involved, the reach.
const double CellRounding = Gamma(3 * static_cast<int>(MaxCellsPerAxis) + 8);
// A block of more than a quarter of all cells is not worth it: testing
// every scatterer is then cheaper.
constexpr double MaxBlockShare = 4.0;

std::array<double, 3> Components(const Vec3& v) { return {v.x, v.y, v.z}; }

// The cell a position `cell` cell sides from the grid's low corner falls in,
// clamped to the grid.
std::int64_t ClampedCell(double cell, std::int64_t cells) {
  if (!(cell > 0)) return 0;
  if (cell >= static_cast<double>(cells - 1)) return cells - 1;
  return static_cast<std::int64_t>(cell);  // truncation is the floor here
}

// Where the centres are and how they map to cells.
struct CellLayout {
  std::array<const double*, 3> centres;
  std::array<double, 3> low;
  std::array<double, 3> top;  // the last cell along each axis
  double inverseSide;
};

// The cell of each centre, all three axes in one pass. Branch-free, so that
// it vectorises; a centre is never NaN, and one out of the grid goes to its
// border cell.
[[gnu::always_inline]] inline void CellsOfCentres(const CellLayout& layout, std::size_t count, std::uint32_t* out) {
  const double* const x = layout.centres[0];
  const double* const y = layout.centres[1];
  const double* const z = layout.centres[2];
  const double inverseSide = layout.inverseSide;
  const auto rowCells = static_cast<std::uint32_t>(layout.top[2]) + 1;
  const auto planeCells = (static_cast<std::uint32_t>(layout.top[1]) + 1) * rowCells;
  const auto cellOf = [&](double c, int axis) {
    const double cell = std::min(std::max(0.0, (c - layout.low[axis]) * inverseSide), layout.top[axis]);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(cell));
  };
  for (std::size_t i = 0; i < count; ++i)
    out[i] = cellOf(x[i], 0) * planeCells + cellOf(y[i], 1) * rowCells + cellOf(z[i], 2);
}

void CellsOfCentresBaseline(const CellLayout& layout, std::size_t count, std::uint32_t* out) {
  CellsOfCentres(layout, count, out);
}
#if PHOTONSIM_X86_64_TARGETS
PHOTONSIM_TARGET_AVX2 void CellsOfCentresAvx2(const CellLayout& layout, std::size_t count, std::uint32_t* out) {
  CellsOfCentres(layout, count, out);
}
PHOTONSIM_TARGET_AVX512 void CellsOfCentresAvx512(const CellLayout& layout, std::size_t count, std::uint32_t* out) {
  CellsOfCentres(layout, count, out);
}
#endif

constexpr SimdVariants<void (*)(const CellLayout&, std::size_t, std::uint32_t*)> CellsOfCentresFor =
    PHOTONSIM_SIMD_VARIANTS(CellsOfCentresBaseline, CellsOfCentresAvx2, CellsOfCentresAvx512);

}  // namespace

ScattererGrid::BuiltFor ScattererGrid::Identify(const MediumView& medium) {
  return {medium.scatterers, medium.radius, medium.cavity, medium.x, medium.y, medium.z};
}

void ScattererGrid::Build(const MediumView& medium) {
  built_ = false;
  builtFor_ = Identify(medium);
  const Cavity& cavity = medium.cavity;
  if (medium.scatterers <= 0) return;
  for (const double size : {medium.radius, cavity.lx, cavity.ly, cavity.l}) {
    if (!(size > 0 && size <= MaxLength)) return;
  }
  // The margin covers rounding in the formula near tangents and far from the
  // photon.
  const double reach = std::max({cavity.lx, cavity.ly, cavity.l}) + medium.radius + NoHitDistance;
  margin_ = CellRounding * reach;
  const double widened = medium.radius + margin_;
  const std::array<double, 3> sizes = {cavity.lx, cavity.ly, cavity.l};
  for (int axis = 0; axis < 3; ++axis) {
    low_[axis] = -widened;
    sizes_[axis] = sizes[axis];
  }
  // Cells at least as wide as a widened sphere: for a direction of unit
  // length, a sphere the ray meets has its centre in the cell the ray is in
  // or in one of its neighbours.
  ChooseCells(medium.scatterers, widened * (1 + LengthRounding));

  FillCells(medium);
  built_ = true;
}

// Each scatterer into the next free slot of the cell of its centre, in index
// order. A centre's cell comes from a product with the reciprocal side; that
// can put a centre within an ulp of a cell face into its neighbour, which the
// margin covers.
void ScattererGrid::FillCells(const MediumView& medium) {
  const auto count = static_cast<std::size_t>(medium.scatterers);
  cellOfItem_.resize(count);
  CellLayout layout{{medium.x, medium.y, medium.z}, low_, {}, 1 / cellSide_};
  for (int axis = 0; axis < 3; ++axis) layout.top[axis] = static_cast<double>(cells_[axis] - 1);
  CellsOfCentresFor.For(target_)(layout, count, cellOfItem_.data());
  std::fill(cellCount_.begin(), cellCount_.end(), 0);
  overflow_.clear();
  // Locals, so that the loop keeps them in registers.
  const std::uint32_t* const cellOf = cellOfItem_.data();
  std::uint16_t* const filled = cellCount_.data();
  std::int32_t* const slots = slots_.data();
  const std::size_t capacity = capacity_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t cell = cellOf[i];
    const std::size_t slot = filled[cell];
    if (slot < capacity) {
      slots[cell * capacity + slot] = static_cast<std::int32_t>(i);
      filled[cell] = static_cast<std::uint16_t>(slot + 1);
    } else {
      overflow_.push_back(static_cast<std::int32_t>(i));
    }
  }
}

void ScattererGrid::ChooseCells(std::int32_t count, double narrowest) {
  const double limit = MaxCellsPerScatterer * count + 64;
  std::array<double, 3> extent{};
  for (int axis = 0; axis < 3; ++axis) extent[axis] = sizes_[axis] - 2 * low_[axis];
  // About one scatterer a cell.
  cellSide_ = std::max(Cbrt(extent[0] * extent[1] * extent[2] / count), narrowest);
  std::array<double, 3> perAxis{};
  for (;;) {
    for (int axis = 0; axis < 3; ++axis) perAxis[axis] = std::max(1.0, std::ceil(extent[axis] / cellSide_));
    if (perAxis[0] * perAxis[1] * perAxis[2] <= limit &&
        *std::max_element(perAxis.begin(), perAxis.end()) <= MaxCellsPerAxis)
      break;
    cellSide_ *= 1.25;
  }
  for (int axis = 0; axis < 3; ++axis) cells_[axis] = static_cast<std::int64_t>(perAxis[axis]);
  const double cells = perAxis[0] * perAxis[1] * perAxis[2];
  // Room for a cell's mean and several of its standard deviations: a cell of
  // uniform centres overflows rarely.
  const double mean = static_cast<double>(count) / cells;
  const auto wanted =
      static_cast<std::size_t>(std::min(std::ceil(mean + SlotDeviations * std::sqrt(mean)) + 2, MaxSlots));
  capacity_ = (wanted + SlotRun - 1) / SlotRun * SlotRun;
  cellCount_.resize(static_cast<std::size_t>(cells));
  slots_.resize(cellCount_.size() * capacity_);
}

std::size_t ScattererGrid::CellIndex(const std::array<std::int64_t, 3>& cell) const {
  return static_cast<std::size_t>((cell[0] * cells_[1] + cell[1]) * cells_[2] + cell[2]);
}

bool ScattererGrid::Answers(const MediumView& medium, const Vec3& position, const Vec3& direction) const {
  if (!built_ || !(Identify(medium) == builtFor_)) return false;
  const std::array<double, 3> d = Components(direction);
  const std::array<double, 3> p = Components(position);
  for (int axis = 0; axis < 3; ++axis) {
    if (!(std::fabs(d[axis]) <= MaxGridDirection && std::fabs(p[axis]) <= MaxLength)) return false;
  }
  return true;
}

struct ScattererGrid::Query {
  const MediumView& medium;
  Vec3 position;
  Vec3 direction;
  double rr;
  // The formula solves t² + b t + c = 0 as if |d| were 1, so its root t lies
  // where |P + t d - C|² = R² + (|d|² - 1) t²; `excess` bounds |d|² - 1.
  double excess;
  double length;    // |d|
  double farthest;  // no centre is farther from P
  double rounding;  // RoundingFor(farthest)

  // How far rounding can move the computed root of a centre within `distance`
  // of P: RootRounding times M, with |E| <= distance.
  double RoundingFor(double distance) const { return RootRoundingWithin(distance, length, std::sqrt(rr)); }

  // A centre the formula can hit at t or before lies within this of P + t d.
  double RadiusAt(double t, double margin, double slack) const { return HitRadiusAt(rr, excess, t, margin, slack); }
};

NearestHit ScattererGrid::FindNearest(const MediumView& medium, const Vec3& p, const Vec3& d, double bound) const {
  if (!Answers(medium, p, d)) {
    ++counts_.bruteForce;
    return FindNearestScatterer(medium, p, d, bound);
  }
  const double lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  const double rr = medium.radius * medium.radius;
  // |P - C| for any centre, and so |b| and |c|, are bounded through the cavity.
  double farthest = 0.0;
  const std::array<double, 3> pc = Components(p);
  for (int axis = 0; axis < 3; ++axis) farthest += std::max(std::fabs(pc[axis]), std::fabs(pc[axis] - sizes_[axis]));
  const double excess = LengthExcess(lengthSquared);
  Query query{medium, p, d, rr, excess, std::sqrt(lengthSquared), farthest, 0.0};
  query.rounding = query.RoundingFor(farthest);
  NearestHit nearest{bound};
  // When few cells around each cell of the ray hold every centre the formula
  // can hit before the bound, the ray is followed.
  const double radius = query.RadiusAt(bound + query.rounding, margin_, query.rounding);
  // Capped first: its cube must not overflow, which would raise a fault.
  const double border = std::min(std::ceil(radius / cellSide_), MaxCellsPerAxis);
  const double blockCells = (2 * border + 1) * (2 * border + 1) * (2 * border + 1);
  // The scatterers no cell had room for, wherever they are.
  OfferEach(query, overflow_.data(), overflow_.size(), nearest);
  if (blockCells * MaxBlockShare <= static_cast<double>(cellCount_.size())) {
    ++counts_.walks;
    WalkAlongRay(query, static_cast<std::int64_t>(border), radius, nearest);
  } else if (SearchGrowingBoxes(query, nearest)) {
    ++counts_.boxes;
  } else {
    // Testing every scatterer in index order is then cheaper; it starts
    // afresh, since it keeps ties only below its starting distance.
    ++counts_.bruteForce;
    return FindNearestScatterer(medium, p, d, bound);
  }
  return nearest;
}

void ScattererGrid::VisitCells(const Query& query, const CellRange& lo, const CellRange& hi,
                               NearestHit& nearest) const {
  Gathered gathered;
  GatherCells(query, lo, hi, gathered, nearest);
  OfferGathered(query, gathered, nearest);
}

void ScattererGrid::OfferGathered(const Query& query, Gathered& gathered, NearestHit& nearest) {
  OfferEach(query, gathered.items.data(), gathered.taken, nearest);
  gathered.taken = 0;
}

// The cells' scatterers are gathered first, a cell's whole slots copied at
// once: one test loop over all of them, rather than one a cell of a length no
// branch predicts. They are tested when no more fit.
void ScattererGrid::GatherCells(const Query& query, const CellRange& lo, const CellRange& hi, Gathered& gathered,
                                NearestHit& nearest) const {
  const std::uint16_t* const counts = cellCount_.data();
  const std::int32_t* const slots = slots_.data();
  const std::size_t capacity = capacity_;
  const auto rowStride = static_cast<std::size_t>(cells_[2]);
  const auto planeStride = static_cast<std::size_t>(cells_[1]) * rowStride;
  const auto rowCells = static_cast<std::size_t>(hi[2] - lo[2]) + 1;
  const auto rows = static_cast<std::size_t>(hi[1] - lo[1]) + 1;
  const std::size_t firstPlane = CellIndex(lo), lastPlane = CellIndex({hi[0], lo[1], lo[2]});
  if (capacity > GatherSlots) {
    for (std::size_t plane = firstPlane; plane <= lastPlane; plane += planeStride)
      for (std::size_t row = plane; row < plane + rows * rowStride; row += rowStride)
        for (std::size_t cell = row; cell < row + rowCells; ++cell)
          OfferEach(query, slots + cell * capacity, counts[cell], nearest);
    return;
  }
  std::int32_t* const into = gathered.items.data();
  std::size_t taken = gathered.taken;
  const std::size_t planes = (lastPlane - firstPlane) / planeStride + 1;
  if (capacity == SlotRun && taken + planes * rows * rowCells * SlotRun <= GatherSlots) {
    // The usual block: one run of slots a cell, all of them fitting.
    for (std::size_t plane = firstPlane; plane <= lastPlane; plane += planeStride)
      for (std::size_t row = plane; row < plane + rows * rowStride; row += rowStride)
        for (std::size_t cell = row; cell < row + rowCells; ++cell) {
          std::memcpy(into + taken, slots + cell * SlotRun, SlotRun * sizeof(std::int32_t));
          taken += counts[cell];
        }
    gathered.taken = taken;
    return;
  }
  for (std::size_t plane = firstPlane; plane <= lastPlane; plane += planeStride)
    for (std::size_t row = plane; row < plane + rows * rowStride; row += rowStride)
      for (std::size_t cell = row; cell < row + rowCells; ++cell) {
        if (taken > GatherSlots - capacity) {
          OfferEach(query, into, taken, nearest);
          taken = 0;
        }
        const std::int32_t* const from = slots + cell * capacity;
        for (std::size_t run = 0; run < capacity; run += SlotRun)
          std::memcpy(into + taken + run, from + run, SlotRun * sizeof(std::int32_t));
        taken += counts[cell];
      }
  gathered.taken = taken;
}

void ScattererGrid::OfferEach(const Query& query, const std::int32_t* items, std::size_t count, NearestHit& nearest) {
  for (std::size_t k = 0; k < count; ++k) {
    double t = 0.0;
    const auto i = static_cast<std::size_t>(items[k]);
    if (ScattererRoot(query.position, query.direction, query.medium.x[i], query.medium.y[i], query.medium.z[i],
                      query.rr, t))
      nearest.Offer(t, items[k]);
  }
}

// Along the ray in stretches of about a cell: every centre the formula can hit
// within a stretch lies within `reach` of it, so in its box widened by the
// reach and by the rounding of a centre's cell and of the box's own faces.
// Each box's cells not in the box before are searched, until the nearest hit
// found lies before the next stretch. Only where the ray is within `border`
// cells of the cavity.
void ScattererGrid::WalkAlongRay(const Query& query, std::int64_t border, double reach, NearestHit& nearest) const {
  const std::array<double, 3> p = Components(query.position);
  const std::array<double, 3> d = Components(query.direction);
  const double radius = static_cast<double>(border) * cellSide_;
  const double distanceAllowance = query.length > 0 ? margin_ / query.length : 0.0;

  // Where the ray is within `radius` of the cavity, up to the bound.
  double enter = 0.0;
  double exit = nearest.distance + query.rounding + distanceAllowance;
  for (int axis = 0; axis < 3; ++axis) {
    const double low = -radius, high = sizes_[axis] + radius;
    if (std::fabs(d[axis]) < NegligibleComponent) {
      if (p[axis] < low || p[axis] > high) return;
      continue;
    }
    double near = (low - p[axis]) / d[axis];
    double far = (high - p[axis]) / d[axis];
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    exit = std::min(exit, far);
  }
  if (enter > exit) return;

  const double widened = reach + 2 * margin_;
  // A product rounds once more than a quotient, far within the margin.
  const double inverseSide = 1 / cellSide_;
  const double stretch = query.length > 0 ? cellSide_ / query.length : NeverReached;
  // Nothing searched yet: a box beyond every cell.
  CellRange seenLow = cells_, seenHigh = cells_;
  Gathered gathered;
  // From as far behind the photon as rounding can put a root.
  double from = enter - query.rounding;
  // How far the walk goes: `exit` until a hit found brings it nearer.
  double limit = exit;
  for (;;) {
    double to = std::min(from + stretch, limit);
    if (!(to > from)) to = limit;  // a stretch lost to rounding: the rest at once
    CellRange low{}, high{};
    for (int axis = 0; axis < 3; ++axis) {
      const double a = p[axis] + from * d[axis], b = p[axis] + to * d[axis];
      low[axis] = ClampedCell((std::min(a, b) - widened - low_[axis]) * inverseSide, cells_[axis]);
      high[axis] = ClampedCell((std::max(a, b) + widened - low_[axis]) * inverseSide, cells_[axis]);
    }
    GatherCellsOutside(query, low, high, seenLow, seenHigh, gathered, nearest);
    OfferGathered(query, gathered, nearest);
    limit = std::min(exit, nearest.distance + query.rounding + distanceAllowance);
    if (!(to < limit)) return;
    from = to;
    seenLow = low;
    seenHigh = high;
  }
}

// Gathers the cells from `low` to `high` outside the box from `seenLow` to `seenHigh`:
// along each axis in turn, the slabs below and above the seen box, and then
// what lies within it along that axis.
void ScattererGrid::GatherCellsOutside(const Query& query, CellRange low, CellRange high, const CellRange& seenLow,
                                       const CellRange& seenHigh, Gathered& gathered, NearestHit& nearest) const {
  for (int axis = 0; axis < 3; ++axis) {
    if (low[axis] < seenLow[axis]) {
      CellRange below = high;
      below[axis] = std::min(high[axis], seenLow[axis] - 1);
      GatherCells(query, low, below, gathered, nearest);
    }
    if (high[axis] > seenHigh[axis]) {
      CellRange above = low;
      above[axis] = std::max(low[axis], seenHigh[axis] + 1);
      GatherCells(query, above, high, gathered, nearest);
    }
    low[axis] = std::max(low[axis], seenLow[axis]);
    high[axis] = std::min(high[axis], seenHigh[axis]);
    if (low[axis] > high[axis]) return;
  }
}

// Every centre the formula hits at some t up to T lies in the box around the
// ray's stretch up to T (and rounding) widened by the radius there. Boxes for
// T doubling from about one cell are searched until the nearest hit found
// lies within T. Gives up, returning false, when a box grows too large or
// rounding swamps the geometry.
bool ScattererGrid::SearchGrowingBoxes(const Query& query, NearestHit& nearest) const {
  const std::array<double, 3> p = Components(query.position);
  const std::array<double, 3> d = Components(query.direction);
  const double r = std::sqrt(query.rr);
  // A centre hit by T lies within `sideways` T + R + `growth` τ of P, where τ,
  // its rounding, grows with that distance; bounded while the product is small.
  const double sideways = query.length + std::sqrt(query.excess);
  const double growth = sideways + 1;
  if (!(growth * RootRounding * (query.length + 1) <= 0.5)) return false;
  const double bound = nearest.distance;
  double reach = query.length > 0 ? std::min(cellSide_ / query.length, bound) : bound;
  for (;;) {
    const double nearby = 2 * (sideways * reach + r + growth * RootRounding * r) + margin_;
    const double rounding = query.RoundingFor(std::min(query.farthest, nearby));
    const double stretch = reach + rounding;
    const double radius = query.RadiusAt(stretch, margin_, rounding);
    CellRange from{}, to{};
    for (int axis = 0; axis < 3; ++axis) {
      const double ahead = stretch * d[axis], behind = -rounding * d[axis];
      from[axis] = ClampedCell((p[axis] + std::min(ahead, behind) - radius - low_[axis]) / cellSide_, cells_[axis]);
      to[axis] = ClampedCell((p[axis] + std::max(ahead, behind) + radius - low_[axis]) / cellSide_, cells_[axis]);
    }
    double boxCells = 1.0;
    for (int axis = 0; axis < 3; ++axis) boxCells *= static_cast<double>(to[axis] - from[axis] + 1);
    if (boxCells * MaxBlockShare > static_cast<double>(cellCount_.size())) return false;
    VisitCells(query, from, to, nearest);
    if (nearest.distance <= reach || reach >= bound) return true;
    reach = std::min(2 * reach, bound);
  }
}

}  // namespace photonsim
