#include "simulation/path_tracer.h"

namespace photonsim {

void PathTracer::SetUp(std::int64_t path) {
  RandomSource random = RandomSource::AtPath(static_cast<std::uint64_t>(path), parameters_.scatterers);
  PlaceMedium(medium_, parameters_, random);
  if (search_ == SearchMethod::Grid) grid_.Build(medium_.View());
  photon_ = Photon::Entering(parameters_.cavity, parameters_.direction);
}

StepResult PathTracer::Step() {
  return PhotonStep(medium_.View(), photon_, histogram_, search_ == SearchMethod::Grid ? &grid_ : nullptr);
}

PathRecord PathTracer::Trace(std::int64_t path) {
  SetUp(path);
  StepResult step;
  do {
    step = Step();
  } while (step.kind != StepKind::WallReached);
  return {path, photon_.length, photon_.scatterings, step.point, photon_.direction, step.marks, step.histogramBin};
}

}  // namespace photonsim
