#include "simulation/path/photon_step.h"

#include <array>
#include <cmath>

#include "simulation/medium/lazy_medium.h"
#include "simulation/medium/nearest_scatterer.h"
#include "simulation/medium/scatterer_grid.h"
#include "simulation/numbers/checked_count.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/floating_point.h"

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

// How a stretch of arithmetic is guarded: each value checked as it is
// computed, which names the first fault, or each only pinned, for one read of
// the flags after the whole stretch.
struct CheckEach {
  template <typename... Values>
  static void Check(const Values&... computed) {
    CheckFloatingPoint(computed...);
  }
};
struct CheckAtEnd {
  template <typename... Values>
  static void Check(const Values&... computed) {
    (Settle(computed), ...);
  }
};

// The unit surface normal at `q`. (Q - C) / R alone is not of unit length,
// since the computed Q is never exactly on the sphere, and reflecting at it
// would change |D| by a factor that compounds from step to step; dividing by
// its own length keeps |D| as entered. Each component is checked on its own:
// which fault comes first (0 / 0 or x / 0 with a radius of 0) decides the
// message.
template <typename Guard>
Vec3 NormalAt(const Vec3& q, const MediumView& medium, std::int32_t index) {
  const double r = medium.radius;
  const double mx = (q.x - medium.x[index]) / r;
  Guard::Check(mx);
  const double my = (q.y - medium.y[index]) / r;
  Guard::Check(my);
  const double mz = (q.z - medium.z[index]) / r;
  Guard::Check(mz);
  const double length = std::sqrt((mx * mx + my * my) + mz * mz);
  Guard::Check(length);
  const double nx = mx / length;
  Guard::Check(nx);
  const double ny = my / length;
  Guard::Check(ny);
  const double nz = mz / length;
  Guard::Check(nz);
  return {nx, ny, nz};
}

// Where a scattering puts the photon and where it sends it.
struct Scattering {
  Vec3 point;
  Vec3 direction;
};

template <typename Guard>
Scattering ScatteringOff(const MediumView& medium, const Photon& photon, double distance, std::int32_t index) {
  const Vec3 q = AlongRay(photon.position, distance, photon.direction);
  Guard::Check(q);
  const Vec3 n = NormalAt<Guard>(q, medium, index);
  const Vec3 reflected = ReflectDirection(photon.direction, n);
  Guard::Check(reflected);
  return {q, reflected};
}

WallMarks MarksAt(const Vec3& p, const Cavity& cavity) {
  const double toOutput = p.z - cavity.l;
  const double toWallXL = p.x - cavity.lx;
  const double toWallYL = p.y - cavity.ly;
  CheckFloatingPoint(toOutput, toWallXL, toWallYL);
  return {std::fabs(toOutput) < WallTolerance, std::fabs(p.z) < WallTolerance, std::fabs(p.x) < WallTolerance,
          std::fabs(toWallXL) < WallTolerance, std::fabs(p.y) < WallTolerance, std::fabs(toWallYL) < WallTolerance};
}

// A count that would overflow leaves the new direction in place.
void Keep(const Scattering& scattering, Photon& photon, double sphereReflectivity) {
  photon.direction = scattering.direction;
  photon.scatterings = CheckedIncrement(photon.scatterings);
  photon.position = scattering.point;
  photon.weight = photon.weight * sphereReflectivity;
}

double HostTransmission(const Absorption& absorption, double length) {
  return absorption.rate == 0 ? 1.0 : Exp(-(absorption.rate * length));
}

// Absorption that leaves the photon less than CutOffWeight ends the path
// where it was scattered.
StepResult Scattered(const MediumView& medium, Photon& photon, std::int32_t index) {
  StepResult step{StepKind::Scattered, photon.position, {}, NoBin, index};
  if (medium.absorption.Absorbs() && CarriedWeight(photon, medium.absorption) < CutOffWeight) {
    photon.done = true;
    step.kind = StepKind::WallReached;
    step.marks = MarksAt(photon.position, medium.cavity);
  }
  return step;
}

StepResult ReflectOffScatterer(const MediumView& medium, Photon& photon, double distance, std::int32_t index) {
  const Scattering scattering = ScatteringOff<CheckEach>(medium, photon, distance, index);
  Keep(scattering, photon, medium.absorption.sphereReflectivity);
  AddToPathLength(photon, distance);
  return Scattered(medium, photon, index);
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

// The six walls in the order of their plane distances.
struct Wall {
  Plane plane;
  Face face;
};

std::array<Wall, 6> WallsOf(const Cavity& cavity) {
  return {{{{{1, 0, 0}, 0.0}, Face::X0},
           {{{1, 0, 0}, cavity.lx}, Face::XL},
           {{{0, 1, 0}, 0.0}, Face::Y0},
           {{{0, 1, 0}, cavity.ly}, Face::YL},
           {{{0, 0, 1}, 0.0}, Face::Incident},
           {{{0, 0, 1}, cavity.l}, Face::Output}}};
}

double ReflectionOf(const Cavity& cavity, Face face) {
  switch (face) {
    case Face::Output:
      return cavity.outputReflection;
    case Face::Incident:
    case Face::None:
      return 0.0;
    default:
      return cavity.wallReflection;
  }
}

// The plane distances along the ray, in the order of WallsOf, and the
// nearest ahead: NoHitDistance when none lies nearer.
struct WallDistances {
  std::array<double, 6> distance;
  double nearest;
};

// PlaneDistance for the axis planes without its dot products: over finite
// values a product with the normal's 1 or 0 and their sum give the coordinate
// itself (a zero's sign aside, which no comparison sees) and raise no fault.
void AxisPlaneDistances(const Cavity& cavity, const Photon& photon, std::array<double, 6>& distance) {
  const std::array<double, 3> p = {photon.position.x, photon.position.y, photon.position.z};
  const std::array<double, 3> d = {photon.direction.x, photon.direction.y, photon.direction.z};
  const std::array<double, 3> size = {cavity.lx, cavity.ly, cavity.l};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const bool parallel = d[axis] == 0.0;
    distance[2 * axis] = parallel ? -1.0 : (0.0 - p[axis]) / d[axis];
    distance[2 * axis + 1] = parallel ? -1.0 : (size[axis] - p[axis]) / d[axis];
  }
}

template <typename Guard>
WallDistances DistancesToWalls(const Cavity& cavity, const Photon& photon) {
  WallDistances walls{{}, NoHitDistance};
  if (IsFinite(photon.position) && IsFinite(photon.direction)) {
    AxisPlaneDistances(cavity, photon, walls.distance);
  } else {
    const std::array<Wall, 6> all = WallsOf(cavity);
    for (std::size_t i = 0; i < all.size(); ++i)
      walls.distance[i] = PlaneDistance(all[i].plane.normal, all[i].plane.offset, photon.direction, photon.position);
  }
  for (const double t : walls.distance) {
    if (t > 0 && t < walls.nearest) walls.nearest = t;
  }
  Guard::Check(walls.nearest);
  return walls;
}

void AddShare(Photon& photon, Face face, double share) {
  double& kept = face == Face::Output ? photon.transmitted : face == Face::Incident ? photon.reflected : photon.lost;
  kept += share;
}

void Leave(Photon& photon, const Cavity& cavity, FlightHistogram& histogram, Face face, double share,
           StepResult& step) {
  const int bin = AddToFlightHistogram(histogram, photon.length, cavity.l, share);
  AddShare(photon, face, share);
  step.exits[static_cast<std::size_t>(step.exitCount++)] = {face,         photon.position, photon.direction,
                                                            photon.length, share,          bin,
                                                            photon.scatterings};
  step.histogramBin = bin;
}

// The normal component changes sign, and the photon is put on the plane
// itself: a point a rounding off it, outside, would be taken for a wall
// ahead at a distance of the rounding.
void ReflectAtWall(Photon& photon, const Wall& wall) {
  if (wall.plane.normal.x != 0) {
    photon.direction.x = -photon.direction.x;
    photon.position.x = wall.plane.offset;
  } else if (wall.plane.normal.y != 0) {
    photon.direction.y = -photon.direction.y;
    photon.position.y = wall.plane.offset;
  } else {
    photon.direction.z = -photon.direction.z;
    photon.position.z = wall.plane.offset;
  }
}

// Every wall at the nearest distance, in the order of the plane distances,
// takes its share, less what the host absorbed on the way; the first that
// reflects nothing ends the path there.
StepResult ReachWalls(const Cavity& cavity, const Absorption& absorption, Photon& photon, FlightHistogram& histogram,
                      const WallDistances& walls) {
  MoveToWall(photon, walls.nearest);
  AddToPathLength(photon, walls.nearest);
  const double kept = HostTransmission(absorption, photon.length);
  StepResult step;
  step.kind = StepKind::WallReflected;
  const std::array<Wall, 6> all = WallsOf(cavity);
  bool reached = false;
  for (std::size_t i = 0; i < all.size() && !photon.done; ++i) {
    if (!(walls.nearest < NoHitDistance && walls.distance[i] == walls.nearest)) continue;
    reached = true;
    const double r = ReflectionOf(cavity, all[i].face);
    if (r == 0) {
      Leave(photon, cavity, histogram, all[i].face, photon.weight * kept, step);
      photon.weight = 0.0;
      photon.done = true;
      break;
    }
    const double share = (1 - r) * photon.weight * kept;
    if (share > 0) Leave(photon, cavity, histogram, all[i].face, share, step);
    photon.weight = r * photon.weight;
    ReflectAtWall(photon, all[i]);
    photon.wallReflections = CheckedIncrement(photon.wallReflections);
  }
  if (!reached) {
    Leave(photon, cavity, histogram, Face::None, photon.weight * kept, step);
    photon.weight = 0.0;
    photon.done = true;
  }
  if (!photon.done && photon.weight * kept < CutOffWeight) photon.done = true;
  step.point = photon.position;
  if (photon.done) {
    step.kind = StepKind::WallReached;
    step.marks = MarksAt(photon.position, cavity);
  }
  return step;
}

// The spheres a step searches: a medium placed whole, searched by its grid
// or one by one, or a lazy one, which draws its spheres as the search comes
// near them; its view of them is taken after the search.
struct PlacedSpheres {
  const MediumView& medium;
  const ScattererGrid* grid;
  const MediumView& View() const { return medium; }
  NearestHit Nearest(const Photon& photon, double bound) const {
    return grid != nullptr ? grid->FindNearest(medium, photon.position, photon.direction, bound)
                           : FindNearestScatterer(medium, photon.position, photon.direction, bound);
  }
};
struct LazySpheres {
  LazyMedium& medium;
  MediumView View() const { return medium.View(); }
  NearestHit Nearest(const Photon& photon, double bound) const {
    return medium.FindNearest(photon.position, photon.direction, bound);
  }
};

// The step with each value checked as it is computed.
template <typename Spheres>
StepResult CheckedStep(const Spheres& spheres, Photon& photon, FlightHistogram& histogram) {
  ClearFloatingPointFaults();
  // The walls bound the search: a scatterer sticking out of the cavity must
  // not be hit from beyond the wall the photon reaches first.
  const WallDistances walls = DistancesToWalls<CheckEach>(spheres.View().cavity, photon);
  const NearestHit nearest = spheres.Nearest(photon, walls.nearest);
  CheckFloatingPoint(nearest.distance);
  const MediumView& medium = spheres.View();
  return nearest.hit ? ReflectOffScatterer(medium, photon, nearest.distance, nearest.index)
                     : ReachWalls(medium.cavity, medium.absorption, photon, histogram, walls);
}

template <typename Spheres>
StepResult StepAmong(const Spheres& spheres, Photon& photon, FlightHistogram& histogram) {
  if (photon.done) {
    StepResult nothing;
    nothing.point = photon.position;
    return nothing;
  }
  ClearFloatingPointFaults();
  // Up to the first change to the photon its arithmetic is only pinned and
  // the flags read once; after a fault the step is taken again checking each
  // value, which names the first fault and keeps what a checked step keeps.
  const WallDistances walls = DistancesToWalls<CheckAtEnd>(spheres.View().cavity, photon);
  const NearestHit nearest = spheres.Nearest(photon, walls.nearest);
  Settle(nearest.distance);
  const MediumView& medium = spheres.View();
  if (!nearest.hit) {
    if (!FloatingPointFaultRaised()) return ReachWalls(medium.cavity, medium.absorption, photon, histogram, walls);
  } else {
    const Scattering scattering = ScatteringOff<CheckAtEnd>(medium, photon, nearest.distance, nearest.index);
    const double length = photon.length + nearest.distance;
    Settle(length);
    if (!FloatingPointFaultRaised()) {
      Keep(scattering, photon, medium.absorption.sphereReflectivity);
      photon.length = length;
      return Scattered(medium, photon, nearest.index);
    }
  }
  return CheckedStep(spheres, photon, histogram);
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
  return StepAmong(PlacedSpheres{medium, grid}, photon, histogram);
}

StepResult PhotonStep(LazyMedium& medium, Photon& photon, FlightHistogram& histogram) {
  return StepAmong(LazySpheres{medium}, photon, histogram);
}

double CarriedWeight(const Photon& photon, const Absorption& absorption) {
  return photon.weight * HostTransmission(absorption, photon.length);
}

StepResult ReflectOffCutSphere(const MediumView& medium, Photon& photon, FlightHistogram& histogram) {
  // As PhotonStep does: a fault an earlier computation left must not fail this step's checks.
  ClearFloatingPointFaults();
  photon.scatterings = CheckedIncrement(photon.scatterings);
  photon.weight = photon.weight * medium.absorption.sphereReflectivity;
  photon.direction.z = -photon.direction.z;
  StepResult step;
  step.kind = StepKind::WallReached;
  Leave(photon, medium.cavity, histogram, Face::Incident, CarriedWeight(photon, medium.absorption), step);
  photon.weight = 0.0;
  photon.done = true;
  step.point = photon.position;
  step.marks = MarksAt(photon.position, medium.cavity);
  return step;
}

}  // namespace photonsim
