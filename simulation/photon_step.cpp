#include "simulation/photon_step.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "simulation/checked_count.h"
#include "simulation/floating_point.h"
#include "simulation/scatterer_candidate.h"
#include "simulation/scatterer_grid.h"

namespace photonsim {
namespace {

struct Plane {
  Vec3 normal;
  double offset;
};

void SetPhotonPosition(SimulationState& state, const Vec3& p) {
  state.PosX = p.x;
  state.PosY = p.y;
  state.PosZ = p.z;
}

Vec3 AlongRay(const Vec3& origin, double distance, const Vec3& direction) {
  return {origin.x + distance * direction.x, origin.y + distance * direction.y, origin.z + distance * direction.z};
}

void AddToPathLength(SimulationState& state, double distance) {
  const double length = state.PathLength + distance;
  CheckFloatingPoint(length);
  state.PathLength = length;
}

// The unit surface normal at `q`. (Q - C) / R alone is not of unit length,
// since the computed Q is never exactly on the sphere, and reflecting at it
// would change |D| by a factor that compounds from step to step; dividing by
// its own length keeps |D| as entered. Each component is checked on its own:
// which fault comes first (0 / 0 or x / 0 with a radius of 0) decides the
// message.
Vec3 NormalAt(const Vec3& q, const SimulationState& state, std::int32_t index) {
  const double r = state.ScattererRadius;
  const double mx = (q.x - state.ScatX[index]) / r;
  CheckFloatingPoint(mx);
  const double my = (q.y - state.ScatY[index]) / r;
  CheckFloatingPoint(my);
  const double mz = (q.z - state.ScatZ[index]) / r;
  CheckFloatingPoint(mz);
  const double length = std::sqrt((mx * mx + my * my) + mz * mz);
  CheckFloatingPoint(length);
  const double nx = mx / length;
  CheckFloatingPoint(nx);
  const double ny = my / length;
  CheckFloatingPoint(ny);
  const double nz = mz / length;
  CheckFloatingPoint(nz);
  return {nx, ny, nz};
}

StepResult Scatter(SimulationState& state, double distance, std::int32_t index) {
  const Vec3 direction = PhotonDirection(state);
  const Vec3 q = AlongRay(PhotonPosition(state), distance, direction);
  CheckFloatingPoint(q);
  const Vec3 n = NormalAt(q, state, index);
  const Vec3 reflected = ReflectDirection(direction, n);
  CheckFloatingPoint(reflected);
  state.DirX = reflected.x;
  state.DirY = reflected.y;
  state.DirZ = reflected.z;
  state.ScatterCount = CheckedIncrement(state.ScatterCount);
  SetPhotonPosition(state, q);
  AddToPathLength(state, distance);
  return {StepKind::Scattered, q, {}, NoBin};
}

WallMarks MarksAt(const SimulationState& state) {
  const double toOutput = state.PosZ - state.CavityL;
  const double toWallXL = state.PosX - state.CavityLx;
  const double toWallYL = state.PosY - state.CavityLy;
  CheckFloatingPoint(toOutput, toWallXL, toWallYL);
  return {std::fabs(toOutput) < WallTolerance,   std::fabs(state.PosZ) < WallTolerance,
          std::fabs(state.PosX) < WallTolerance, std::fabs(toWallXL) < WallTolerance,
          std::fabs(state.PosY) < WallTolerance, std::fabs(toWallYL) < WallTolerance};
}

// Component by component: an overflow in y leaves the new x in place.
void MoveToWall(SimulationState& state, double distance) {
  const double x = state.PosX + distance * state.DirX;
  CheckFloatingPoint(x);
  state.PosX = x;
  const double y = state.PosY + distance * state.DirY;
  CheckFloatingPoint(y);
  state.PosY = y;
  const double z = state.PosZ + distance * state.DirZ;
  CheckFloatingPoint(z);
  state.PosZ = z;
}

StepResult ReachWall(SimulationState& state, double distance) {
  MoveToWall(state, distance);
  const Vec3 p = PhotonPosition(state);
  AddToPathLength(state, distance);
  const int bin = AddToFlightHistogram(state);
  state.PathDone = true;
  return {StepKind::WallReached, p, MarksAt(state), bin};
}

// Nearest wall ahead of the photon, NoHitDistance when none lies nearer.
double NearestWallDistance(const SimulationState& state) {
  const Plane walls[] = {
      {{1, 0, 0}, 0.0}, {{1, 0, 0}, state.CavityLx}, {{0, 1, 0}, 0.0}, {{0, 1, 0}, state.CavityLy},
      {{0, 0, 1}, 0.0}, {{0, 0, 1}, state.CavityL},
  };
  const Vec3 direction = PhotonDirection(state);
  const Vec3 position = PhotonPosition(state);
  double best = NoHitDistance;
  for (const Plane& wall : walls) {
    const double t = PlaneDistance(wall.normal, wall.offset, direction, position);
    if (t > 0 && t < best) best = t;
  }
  CheckFloatingPoint(best);
  return best;
}

}  // namespace

Vec3 PhotonPosition(const SimulationState& state) { return {state.PosX, state.PosY, state.PosZ}; }
Vec3 PhotonDirection(const SimulationState& state) { return {state.DirX, state.DirY, state.DirZ}; }

void FindNearestScatterer(const SimulationState& state, double& best, std::int32_t& index, bool& hit) {
  const std::int32_t count = StoredScattererCount(state);
  if (count <= 0) return;  // an empty medium never computes R², which may overflow
  const Vec3 p = PhotonPosition(state);
  const Vec3 d = PhotonDirection(state);
  const double rr = state.ScattererRadius * state.ScattererRadius;
  for (std::int32_t i = 0; i < count; ++i) {
    double t = 0.0;
    if (ScattererRoot(p, d, state.ScatX[i], state.ScatY[i], state.ScatZ[i], rr, t) && t < best) {
      best = t;
      index = i;
      hit = true;
    }
  }
}

std::int32_t StoredScattererCount(const SimulationState& state) {
  const auto stored = static_cast<std::int32_t>(std::min({state.ScatX.size(), state.ScatY.size(), state.ScatZ.size()}));
  return std::min(state.ScattererCount, stored);
}

double PlaneDistance(const Vec3& n, double d, const Vec3& direction, const Vec3& point) {
  const double den = Dot(n, direction);
  if (den == 0.0) return -1.0;
  return (d - Dot(n, point)) / den;
}

Vec3 ReflectDirection(const Vec3& direction, const Vec3& n) {
  const double k = -Dot(direction, n);
  const double twoK = 2 * k;
  return {direction.x + twoK * n.x, direction.y + twoK * n.y, direction.z + twoK * n.z};
}

StepResult PhotonStep(SimulationState& state, const ScattererGrid* grid) {
  if (state.PathDone) return {StepKind::Nothing, PhotonPosition(state), {}, NoBin};
  ClearFloatingPointFaults();
  // The walls bound the search: a scatterer sticking out of the cavity must
  // not be hit from beyond the wall the photon reaches first.
  const double wallDistance = NearestWallDistance(state);
  double best = wallDistance;
  std::int32_t index = 0;
  bool hit = false;
  if (grid != nullptr && grid->Answers(state)) {
    grid->FindNearest(state, best, index, hit);
  } else {
    FindNearestScatterer(state, best, index, hit);
  }
  CheckFloatingPoint(best);
  return hit ? Scatter(state, best, index) : ReachWall(state, wallDistance);
}

}  // namespace photonsim
