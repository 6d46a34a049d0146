// Where a path's time goes with the grid search: placing the medium, building
// the grid over it, and the steps to the wall. Prints microseconds a path and
// nanoseconds a step, after a first path that allocates the storage.
// Usage: path_breakdown PATHS [SCATTERERS RADIUS SIZE | SCATTERERS RADIUS LX LY L WALL_REFLECTION]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "simulation/medium.h"
#include "simulation/photon_step.h"
#include "simulation/scatterer_grid.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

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
  const auto perPath = [&](Clock::duration total) { return Microseconds(total) / static_cast<double>(paths); };
  std::printf("placing %.2f, building %.2f, searching %.2f (%.1f steps, %.1f ns a step)\n", perPath(place),
              perPath(build), perPath(search), static_cast<double>(steps) / static_cast<double>(paths),
              Microseconds(search) * 1e3 / static_cast<double>(steps));
  return 0;
}
