#include "simulation/path_tracer.h"

namespace photonsim {

PathRecord PathTracer::Trace(std::int64_t path) {
  media_.Place(medium_, parameters_, path);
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
