#include "simulation/photon_step.h"

#include <cmath>

#include "simulation/checked_count.h"
#include "simulation/floating_point.h"
#include "simulation/nearest_scatterer.h"
#include "simulation/scatterer_grid.h"

namespace photonsim {
namespace {

struct Plane {
  Vec3 normal;
  double offset;
};

Vec3 AlongRay(const Vec3& origin, double distance, const Vec3& direction) {
  return {origin.x + distance * direction.x, origin.y + distance * direction.y, origin.z + distance * direction.z};
}

void AddToPathLength(Photon& photon, double distance) {
  const double length = photon.length + distance;
  CheckFloatingPoint(length);
  photon.length = length;
}

// The unit surface normal at `q`. (Q - C) / R alone is not of unit length,
// since the computed Q is never exactly on the sphere, and reflecting at it
// would change |D| by a factor that compounds from step to step; dividing by
// its own length keeps |D| as entered. Each component is checked on its own:
// which fault comes first (0 / 0 or x / 0 with a radius of 0) decides the
// message.
Vec3 NormalAt(const Vec3& q, const MediumView& medium, std::int32_t index) {
  const double r = medium.radius;
  const double mx = (q.x - medium.x[index]) / r;
  CheckFloatingPoint(mx);
  const double my = (q.y - medium.y[index]) / r;
  CheckFloatingPoint(my);
  const double mz = (q.z - medium.z[index]) / r;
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

StepResult ReflectOffScatterer(const MediumView& medium, Photon& photon, double distance, std::int32_t index) {
  const Vec3 q = AlongRay(photon.position, distance, photon.direction);
  CheckFloatingPoint(q);
  const Vec3 n = NormalAt(q, medium, index);
  const Vec3 reflected = ReflectDirection(photon.direction, n);
  CheckFloatingPoint(reflected);
  photon.direction = reflected;
  photon.scatterings = CheckedIncrement(photon.scatterings);
  photon.position = q;
  AddToPathLength(photon, distance);
  return {StepKind::Scattered, q, {}, NoBin, index};
}

WallMarks MarksAt(const Vec3& p, const Cavity& cavity) {
  const double toOutput = p.z - cavity.l;
  const double toWallXL = p.x - cavity.lx;
  const double toWallYL = p.y - cavity.ly;
  CheckFloatingPoint(toOutput, toWallXL, toWallYL);
  return {std::fabs(toOutput) < WallTolerance, std::fabs(p.z) < WallTolerance, std::fabs(p.x) < WallTolerance,
          std::fabs(toWallXL) < WallTolerance, std::fabs(p.y) < WallTolerance, std::fabs(toWallYL) < WallTolerance};
}

// Component by component: an overflow in y leaves the new x in place.
void MoveToWall(Photon& photon, double distance) {
  Vec3& p = photon.position;
  const Vec3& d = photon.direction;
  const double x = p.x + distance * d.x;
  CheckFloatingPoint(x);
  p.x = x;
  const double y = p.y + distance * d.y;
  CheckFloatingPoint(y);
  p.y = y;
  const double z = p.z + distance * d.z;
  CheckFloatingPoint(z);
  p.z = z;
}

StepResult ReachWall(const Cavity& cavity, Photon& photon, FlightHistogram& histogram, double distance) {
  MoveToWall(photon, distance);
  AddToPathLength(photon, distance);
  const int bin = AddToFlightHistogram(histogram, photon.length, cavity.l);
  photon.done = true;
  return {StepKind::WallReached, photon.position, MarksAt(photon.position, cavity), bin};
}

// Nearest wall ahead of the photon, NoHitDistance when none lies nearer.
double NearestWallDistance(const Cavity& cavity, const Photon& photon) {
  const Plane walls[] = {
      {{1, 0, 0}, 0.0},       {{1, 0, 0}, cavity.lx}, {{0, 1, 0}, 0.0},
      {{0, 1, 0}, cavity.ly}, {{0, 0, 1}, 0.0},       {{0, 0, 1}, cavity.l},
  };
  double best = NoHitDistance;
  for (const Plane& wall : walls) {
    const double t = PlaneDistance(wall.normal, wall.offset, photon.direction, photon.position);
    if (t > 0 && t < best) best = t;
  }
  CheckFloatingPoint(best);
  return best;
}

}  // namespace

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

StepResult PhotonStep(const MediumView& medium, Photon& photon, FlightHistogram& histogram, const ScattererGrid* grid) {
  if (photon.done) return {StepKind::Nothing, photon.position, {}, NoBin};
  ClearFloatingPointFaults();
  // The walls bound the search: a scatterer sticking out of the cavity must
  // not be hit from beyond the wall the photon reaches first.
  const double wallDistance = NearestWallDistance(medium.cavity, photon);
  const NearestHit nearest = grid != nullptr
                                 ? grid->FindNearest(medium, photon.position, photon.direction, wallDistance)
                                 : FindNearestScatterer(medium, photon.position, photon.direction, wallDistance);
  CheckFloatingPoint(nearest.distance);
  return nearest.hit ? ReflectOffScatterer(medium, photon, nearest.distance, nearest.index)
                     : ReachWall(medium.cavity, photon, histogram, wallDistance);
}

StepResult PhotonStep(SimulationState& state, const ScattererGrid* grid) {
  Photon photon = PhotonOf(state);
  try {
    const StepResult step = PhotonStep(MediumOf(state), photon, state.FlightHistogram, grid);
    StorePhoton(photon, state);
    return step;
  } catch (...) {
    StorePhoton(photon, state);  // what the step changed before it failed stays
    throw;
  }
}

}  // namespace photonsim
