#pragma once

#include <array>
#include <cstdint>

#include "simulation/medium/medium.h"
#include "simulation/medium/nearest_scatterer.h"
#include "simulation/numbers/vec3.h"
#include "simulation/path/flight_histogram.h"
#include "simulation/path/photon.h"

namespace photonsim {

// How close to a wall plane a final position must lie for the wall to be marked.
inline constexpr double WallTolerance = 0.01;

// A photon whose weight, absorption included, falls below this after a
// reflection ends there; what it still carries is its cut-off share.
inline constexpr double CutOffWeight = 1e-6;

// Scattered: off a sphere. WallReflected: to walls that reflect, where the
// shares not reflected left; the path goes on. WallReached: the path ended
// at a wall (or, with no wall within NoHitDistance, where it stopped, or
// where absorption left it less than CutOffWeight).
enum class StepKind { Nothing, Scattered, WallReflected, WallReached };

// The faces in the order of WallMarks; None for a step that reached no wall.
enum class Face : std::int32_t { Output, Incident, X0, XL, Y0, YL, None };

// A share of the photon leaving through a face.
struct PathExit {
  Face face = Face::None;
  Vec3 point;
  Vec3 direction;  // as it left
  double length = 0.0;  // of the path up to the face
  double share = 0.0;
  int histogramBin = NoBin;  // of `length`
  std::int32_t scatterings = 0;  // reflections off spheres before it
};

// At an edge or a corner up to three walls are reached at once.
inline constexpr int MostWallsAtOnce = 3;

// The walls a finished path's end lies within WallTolerance of.
struct WallMarks {
  bool outputSurface = false;    // z = L
  bool incidentSurface = false;  // z = 0
  bool wallX0 = false;
  bool wallXL = false;  // x = Lx
  bool wallY0 = false;
  bool wallYL = false;  // y = Ly
};

struct StepResult {
  StepKind kind = StepKind::Nothing;
  Vec3 point;                   // the photon's position after the step
  WallMarks marks;              // only for WallReached
  int histogramBin = NoBin;     // only for WallReached: the bin of the last exit, if any
  // Only for Scattered: the index of the sphere hit; in a lazy medium among
  // the centres drawn so far (LazyMedium::OrderOf gives its place in key
  // order), and PathTracer hands its observer that place.
  std::int64_t scatterer = -1;
  // For WallReflected and WallReached: the shares that left, in the order of
  // the six plane distances.
  std::array<PathExit, MostWallsAtOnce> exits{};
  int exitCount = 0;
};

// Distance along `direction` from `point` to the plane n·X = d, or -1.0 when
// the ray is parallel to the plane.
double PlaneDistance(const Vec3& n, double d, const Vec3& direction, const Vec3& point);

// Specular reflection of `direction` at the unit normal `n`; keeps its length.
Vec3 ReflectDirection(const Vec3& direction, const Vec3& n);

class ScattererGrid;
class LazyMedium;

// Moves the photon to its next event: the nearest scatterer strictly nearer
// than the nearest wall, or else that wall. At each wall reached the share
// (1 - r) of the weight leaves and is added to `histogram` at the path's
// length; with r = 0 the path ends there, otherwise the photon goes on with
// the weight r times as large, reflected specularly, until its weight falls
// below CutOffWeight. The medium's absorption takes exp(-rate × length) of
// each exit's share and keeps sphereReflectivity of the weight at each
// reflection off a sphere. A grid built over the medium speeds up the search
// without changing its result. A failing operation throws and leaves what
// the step had already changed.
StepResult PhotonStep(const MediumView& medium, Photon& photon, FlightHistogram& histogram,
                      const ScattererGrid* grid = nullptr);
// The same step among a lazy medium's spheres.
StepResult PhotonStep(LazyMedium& medium, Photon& photon, FlightHistogram& histogram);

// The weight the photon still carries, absorption by the host included.
double CarriedWeight(const Photon& photon, const Absorption& absorption);

// A photon that enters inside a sphere meets its surface cut flat by the
// face: it is reflected there at once and leaves through z = 0 at length 0.
StepResult ReflectOffCutSphere(const MediumView& medium, Photon& photon, FlightHistogram& histogram);


}  // namespace photonsim
