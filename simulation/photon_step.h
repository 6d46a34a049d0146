#pragma once

#include <cstdint>

#include "simulation/flight_histogram.h"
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
  bool outputSurface = false;    // z = CavityL
  bool incidentSurface = false;  // z = 0
  bool wallX0 = false;
  bool wallXL = false;  // x = CavityLx
  bool wallY0 = false;
  bool wallYL = false;  // y = CavityLy
};

struct StepResult {
  StepKind kind = StepKind::Nothing;
  Vec3 point;                // the photon's position after the step
  WallMarks marks;           // only for WallReached
  int histogramBin = NoBin;  // only for WallReached: the index of the bin counted
};

Vec3 PhotonPosition(const SimulationState& state);
Vec3 PhotonDirection(const SimulationState& state);

// The nearest scatterer along the ray strictly nearer than `best`: narrows
// `best`, sets `index` and sets `hit` (never clears it). Treats the direction
// as a unit vector; a tangent ray, a root at distance 0 and a photon inside a
// sphere are no hit; among equal distances the lowest index wins.
void FindNearestScatterer(const SimulationState& state, double& best, std::int32_t& index, bool& hit);

// How many centres a search reads: ScattererCount, or fewer if fewer are stored.
std::int32_t StoredScattererCount(const SimulationState& state);

// Distance along `direction` from `point` to the plane n·X = d, or -1.0 when
// the ray is parallel to the plane.
double PlaneDistance(const Vec3& n, double d, const Vec3& direction, const Vec3& point);

// Specular reflection of `direction` at the unit normal `n`; keeps its length.
Vec3 ReflectDirection(const Vec3& direction, const Vec3& n);

class ScattererGrid;

// Moves the photon to its next event: the nearest scatterer strictly nearer
// than the nearest wall, or else that wall, which ends the path. A grid built
// over the current medium speeds up the search without changing its result.
StepResult PhotonStep(SimulationState& state, const ScattererGrid* grid = nullptr);

}  // namespace photonsim
