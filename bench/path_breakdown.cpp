// Where a path's time goes with the grid search: placing the medium, building
// the grid over it, and the steps to the wall. Prints microseconds a path and
// nanoseconds a step, after a first path that allocates the storage; then the
// grid's share of a step: the same paths' searches replayed on their own, each
// bounded by the nearest wall ahead.
// Usage: path_breakdown PATHS [SCATTERERS RADIUS SIZE | SCATTERERS RADIUS LX LY L WALL_REFLECTION]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "simulation/medium/medium.h"
#include "simulation/medium/scatterer_grid.h"
#include "simulation/path/photon_step.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

// The nearest wall ahead along the ray, as a step bounds its search.
double NearestWall(const photonsim::Cavity& cavity, const photonsim::Vec3& p, const photonsim::Vec3& d) {
  const double position[] = {p.x, p.y, p.z}, direction[] = {d.x, d.y, d.z}, size[] = {cavity.lx, cavity.ly, cavity.l};
  double nearest = photonsim::NoHitDistance;
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0) continue;
    const double t = ((direction[axis] > 0 ? size[axis] : 0.0) - position[axis]) / direction[axis];
    if (t > 0 && t < nearest) nearest = t;
  }
  return nearest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5 && argc != 8) {
    std::fprintf(stderr,
                 "usage: path_breakdown PATHS [SCATTERERS RADIUS SIZE | SCATTERERS RADIUS LX LY L WALL_REFLECTION]\n");
    return 2;
  }
  const long paths = std::atol(argv[1]);
  photonsim::ParameterTexts texts;
  if (argc >= 5) {
    texts.scatterers = argv[2];
    texts.radius = argv[3];
    texts.lx = texts.ly = texts.l = argv[4];
  }
  if (argc == 8) {
    texts.ly = argv[5];
    texts.l = argv[6];
    texts.wallReflection = argv[7];
  }
  using namespace photonsim;
  const Parameters parameters = ConvertParameters(texts);
  Medium medium;
  ScattererGrid grid;
  FlightHistogram histogram{};
  Clock::duration place{}, build{}, search{};
  long steps = 0;
  // Path 0 allocates the storage that later paths reuse.
  for (long path = 0; path <= paths; ++path) {
    const auto start = Clock::now();
    RandomSource random = RandomSource::AtPath(static_cast<std::uint64_t>(path), parameters.scatterers);
    PlaceMedium(medium, parameters, random);
    const auto placed = Clock::now();
    grid.Build(medium.View());
    const auto built = Clock::now();
    Photon photon = Photon::Entering(parameters.cavity, parameters.direction);
    long pathSteps = 0;
    do ++pathSteps;
    while (PhotonStep(medium.View(), photon, histogram, &grid).kind != StepKind::WallReached);
    if (path == 0) continue;
    steps += pathSteps;
    place += placed - start;
    build += built - placed;
    search += Clock::now() - built;
  }
  // The same paths again, their rays recorded, then searched on their own.
  Clock::duration replayed{};
  std::vector<std::pair<Vec3, Vec3>> rays;
  double sink = 0.0;  // keeps the searches from being optimised away
  for (long path = 1; path <= paths; ++path) {
    RandomSource random = RandomSource::AtPath(static_cast<std::uint64_t>(path), parameters.scatterers);
    PlaceMedium(medium, parameters, random);
    grid.Build(medium.View());
    Photon photon = Photon::Entering(parameters.cavity, parameters.direction);
    rays.clear();
    do rays.emplace_back(photon.position, photon.direction);
    while (PhotonStep(medium.View(), photon, histogram, &grid).kind != StepKind::WallReached);
    const auto start = Clock::now();
    for (const auto& [p, d] : rays)
      sink += grid.FindNearest(medium.View(), p, d, NearestWall(parameters.cavity, p, d)).distance;
    replayed += Clock::now() - start;
  }
  const auto perPath = [&](Clock::duration total) { return Microseconds(total) / static_cast<double>(paths); };
  const auto perStep = [&](Clock::duration total) { return Microseconds(total) * 1e3 / static_cast<double>(steps); };
  std::printf("placing %.2f, building %.2f, searching %.2f (%.1f steps, %.1f ns a step, %.1f ns of it the grid's)\n",
              perPath(place), perPath(build), perPath(search), static_cast<double>(steps) / static_cast<double>(paths),
              perStep(search), perStep(replayed));
  return sink > 0 ? 0 : 1;
}
