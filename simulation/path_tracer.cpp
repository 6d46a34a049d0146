#include "simulation/path_tracer.h"

namespace photonsim {

PathRecord PathTracer::Trace(std::int64_t path) {
  RandomSource random = origin_.AfterPaths(static_cast<std::uint64_t>(path), parameters_.scatterers);
  PlaceMedium(medium_, parameters_, random);
  const ScattererGrid* grid = nullptr;
  if (search_ == SearchMethod::Grid) {
    grid_.Build(medium_.View());
    grid = &grid_;
  }
  photon_ = Photon::Entering(parameters_.cavity, parameters_.direction);
  StepResult step;
  do {
    step = PhotonStep(medium_.View(), photon_, histogram_, grid);
  } while (step.kind != StepKind::WallReached);
  return {path, photon_.length, photon_.scatterings, step.point, photon_.direction, step.marks, step.histogramBin};
}

}  // namespace photonsim
