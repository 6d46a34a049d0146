#include "simulation/scatterer_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simulation/photon_step.h"
#include "simulation/scatterer_candidate.h"

namespace photonsim {
namespace {

// Sizes, radius and positions up to this keep every product of the formula
// finite, so skipping far scatterers cannot hide an overflow.
constexpr double MaxMagnitude = 1e100;
// How far |direction|² may stray from 1 for the formula's roots to stay
// geometric; reflections keep the length to within rounding.
constexpr double UnitTolerance = 1e-9;
// Direction components smaller than this move the photon by less than the
// margin over any distance a step can take.
constexpr double NegligibleComponent = 1e-100;
constexpr double NeverReached = std::numeric_limits<double>::max();
// Cells per scatterer at most, and per axis at most.
constexpr double MaxCellsPerScatterer = 4.0;
// Relative size of the rounding the margin and the cell width allow for.
constexpr double RoundingAllowance = 1e-6;
constexpr double MaxCellsPerAxis = 1 << 20;

std::array<double, 3> Components(const Vec3& v) { return {v.x, v.y, v.z}; }

std::int64_t ClampedCell(double offset, double side, std::int64_t cells) {
  const double cell = std::floor(offset / side);
  if (!(cell > 0)) return 0;
  if (cell >= static_cast<double>(cells - 1)) return cells - 1;
  return static_cast<std::int64_t>(cell);
}

}  // namespace

ScattererGrid::Medium ScattererGrid::MediumOf(const SimulationState& state) {
  return {StoredScattererCount(state), state.ScattererRadius, state.CavityLx, state.CavityLy, state.CavityL,
          state.RandomSeed};
}

void ScattererGrid::Build(const SimulationState& state) {
  built_ = false;
  medium_ = MediumOf(state);
  const Medium& m = medium_;
  if (m.count <= 0) return;
  for (const double size : {m.radius, m.lx, m.ly, m.l}) {
    if (!(size > 0 && size <= MaxMagnitude)) return;
  }
  // The margin covers rounding in the formula near tangents and far from the
  // photon, and the root's drift for a direction not exactly of unit length:
  // the point the formula finds lies within sqrt(R² + η t²) - R of the sphere.
  const double reach = std::max({m.lx, m.ly, m.l}) + m.radius + NoHitDistance;
  const double drift = std::min(UnitTolerance * NoHitDistance * NoHitDistance / (2 * m.radius),
                                std::sqrt(UnitTolerance) * NoHitDistance);
  margin_ = RoundingAllowance * reach + drift;
  const double widened = m.radius + margin_;
  const std::array<double, 3> sizes = {m.lx, m.ly, m.l};
  for (int axis = 0; axis < 3; ++axis) {
    low_[axis] = -widened;
    high_[axis] = sizes[axis] + widened;
  }
  // Cells at least as wide as a widened sphere: a sphere the ray meets has
  // its centre in the cell the ray is in or in one of its neighbours.
  ChooseCells(m.count, widened * (1 + RoundingAllowance));

  // Counting sort of the scatterers by the cell of their centre.
  cellOfItem_.resize(static_cast<std::size_t>(m.count));
  for (std::int32_t i = 0; i < m.count; ++i) {
    const std::size_t cell = CellIndex({ClampedCell(state.ScatX[i] - low_[0], cellSide_, cells_[0]),
                                        ClampedCell(state.ScatY[i] - low_[1], cellSide_, cells_[1]),
                                        ClampedCell(state.ScatZ[i] - low_[2], cellSide_, cells_[2])});
    cellOfItem_[static_cast<std::size_t>(i)] = cell;
    ++cellStart_[cell + 1];
  }
  for (std::size_t cell = 1; cell < cellStart_.size(); ++cell) cellStart_[cell] += cellStart_[cell - 1];
  items_.resize(static_cast<std::size_t>(m.count));
  std::vector<std::int32_t>& next = fill_;
  next.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (std::int32_t i = 0; i < m.count; ++i) items_[static_cast<std::size_t>(next[cellOfItem_[static_cast<std::size_t>(i)]]++)] = i;
  built_ = true;
}

void ScattererGrid::ChooseCells(std::int32_t count, double narrowest) {
  const double limit = MaxCellsPerScatterer * count + 64;
  const std::array<double, 3> extent = {high_[0] - low_[0], high_[1] - low_[1], high_[2] - low_[2]};
  // About one scatterer a cell.
  cellSide_ = std::max(std::cbrt(extent[0] * extent[1] * extent[2] / count), narrowest);
  std::array<double, 3> perAxis{};
  for (;;) {
    for (int axis = 0; axis < 3; ++axis) perAxis[axis] = std::max(1.0, std::ceil(extent[axis] / cellSide_));
    if (perAxis[0] * perAxis[1] * perAxis[2] <= limit && *std::max_element(perAxis.begin(), perAxis.end()) <= MaxCellsPerAxis)
      break;
    cellSide_ *= 1.25;
  }
  for (int axis = 0; axis < 3; ++axis) cells_[axis] = static_cast<std::int64_t>(perAxis[axis]);
  cellStart_.assign(static_cast<std::size_t>(cells_[0] * cells_[1] * cells_[2]) + 1, 0);
}

std::size_t ScattererGrid::CellIndex(const std::array<std::int64_t, 3>& cell) const {
  return static_cast<std::size_t>((cell[0] * cells_[1] + cell[1]) * cells_[2] + cell[2]);
}

bool ScattererGrid::Answers(const SimulationState& state) const {
  if (!built_ || !(MediumOf(state) == medium_)) return false;
  const std::array<double, 3> d = {state.DirX, state.DirY, state.DirZ};
  const std::array<double, 3> p = {state.PosX, state.PosY, state.PosZ};
  for (int axis = 0; axis < 3; ++axis) {
    // Compared before squaring, which could overflow.
    if (!(std::fabs(d[axis]) <= 2.0 && std::fabs(p[axis]) <= MaxMagnitude)) return false;
  }
  const double lengthSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  return std::fabs(lengthSquared - 1.0) <= UnitTolerance;
}

void ScattererGrid::FindNearest(const SimulationState& state, double& best, std::int32_t& index, bool& hit) const {
  const Vec3 position = PhotonPosition(state);
  const Vec3 direction = PhotonDirection(state);
  const std::array<double, 3> p = Components(position);
  const std::array<double, 3> d = Components(direction);
  const double rr = state.ScattererRadius * state.ScattererRadius;

  // Where the ray is inside the grid's box, up to the bound.
  double enter = 0.0;
  double exit = best + margin_;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(d[axis]) < NegligibleComponent) {
      if (p[axis] < low_[axis] || p[axis] > high_[axis]) return;
      continue;
    }
    double near = (low_[axis] - p[axis]) / d[axis];
    double far = (high_[axis] - p[axis]) / d[axis];
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    exit = std::min(exit, far);
  }
  if (enter > exit) return;

  // Cell by cell along the ray (Amanatides and Woo).
  std::array<std::int64_t, 3> cell{};
  std::array<std::int64_t, 3> step{};
  std::array<double, 3> nextCrossing{};
  std::array<double, 3> crossingInterval{};
  for (int axis = 0; axis < 3; ++axis) {
    const double start = p[axis] + enter * d[axis];
    cell[axis] = ClampedCell(start - low_[axis], cellSide_, cells_[axis]);
    if (std::fabs(d[axis]) < NegligibleComponent) {
      nextCrossing[axis] = NeverReached;
      continue;
    }
    step[axis] = d[axis] > 0 ? 1 : -1;
    const double boundary = low_[axis] + static_cast<double>(cell[axis] + (d[axis] > 0 ? 1 : 0)) * cellSide_;
    nextCrossing[axis] = (boundary - p[axis]) / d[axis];
    crossingInterval[axis] = cellSide_ / std::fabs(d[axis]);
  }

  // The cells around the ray's cells: first the block around the first one,
  // then at each crossing the far face of the block around the next.
  NearestHit nearest{best, index, hit};
  const auto visitBlock = [&](const std::array<std::int64_t, 3>& from, const std::array<std::int64_t, 3>& to) {
    std::array<std::int64_t, 3> lo{}, hi{};
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::max<std::int64_t>(from[axis], 0);
      hi[axis] = std::min<std::int64_t>(to[axis], cells_[axis] - 1);
    }
    for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
        for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
          const std::size_t c = CellIndex({x, y, z});
          for (std::int32_t item = cellStart_[c]; item < cellStart_[c + 1]; ++item) {
            const std::int32_t i = items_[static_cast<std::size_t>(item)];
            double t = 0.0;
            if (ScattererRoot(position, direction, state.ScatX[i], state.ScatY[i], state.ScatZ[i], rr, t))
              nearest.Offer(t, i);
          }
        }
  };
  visitBlock({cell[0] - 1, cell[1] - 1, cell[2] - 1}, {cell[0] + 1, cell[1] + 1, cell[2] + 1});
  for (;;) {
    const int axis = static_cast<int>(std::min_element(nextCrossing.begin(), nextCrossing.end()) - nextCrossing.begin());
    if (nextCrossing[axis] > std::min(exit, nearest.best + margin_)) break;
    cell[axis] += step[axis];
    if (cell[axis] < 0 || cell[axis] >= cells_[axis]) break;
    nextCrossing[axis] += crossingInterval[axis];
    std::array<std::int64_t, 3> from = {cell[0] - 1, cell[1] - 1, cell[2] - 1};
    std::array<std::int64_t, 3> to = {cell[0] + 1, cell[1] + 1, cell[2] + 1};
    from[axis] = to[axis] = cell[axis] + step[axis];
    visitBlock(from, to);
  }
  best = nearest.best;
  index = nearest.index;
  hit = nearest.hit;
}

}  // namespace photonsim
