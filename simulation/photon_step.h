#pragma once

#include <cstdint>

#include "simulation/flight_histogram.h"
#include "simulation/medium.h"
#include "simulation/photon.h"
#include "simulation/simulation_state.h"
#include "simulation/vec3.h"

namespace photonsim {

// Nothing at this distance or farther is ever hit or reached.
inline constexpr double NoHitDistance = 10000.0;
// How close to a wall plane a final position must lie for the wall to be marked.
inline constexpr double WallTolerance = 0.01;

enum class StepKind { Nothing, Scattered, WallReached };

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
  int histogramBin = NoBin;     // only for WallReached: the index of the bin counted
  std::int32_t scatterer = -1;  // only for Scattered: the index of the sphere hit
};

// Distance along `direction` from `point` to the plane n·X = d, or -1.0 when
// the ray is parallel to the plane.
double PlaneDistance(const Vec3& n, double d, const Vec3& direction, const Vec3& point);

// Specular reflection of `direction` at the unit normal `n`; keeps its length.
Vec3 ReflectDirection(const Vec3& direction, const Vec3& n);

class ScattererGrid;

// Moves the photon to its next event: the nearest scatterer strictly nearer
// than the nearest wall, or else that wall, which ends the path and counts it
// in `histogram`. A grid built over the medium speeds up the search without
// changing its result. A failing operation throws and leaves what the step
// had already changed.
StepResult PhotonStep(const MediumView& medium, Photon& photon, FlightHistogram& histogram,
                      const ScattererGrid* grid = nullptr);

// The same step on the window's state.
StepResult PhotonStep(SimulationState& state, const ScattererGrid* grid = nullptr);

}  // namespace photonsim
