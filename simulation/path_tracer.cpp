#include "simulation/path_tracer.h"

namespace photonsim {
namespace {

// A stop is seen within a few milliseconds even inside a path of millions of
// steps, and a relaxed load this rarely costs nothing.
constexpr std::int64_t StepsBetweenStopChecks = 4096;

}  // namespace

PathRecord PathTracer::Trace(std::int64_t path, const std::atomic<bool>* stop) {
  media_.Place(medium_, parameters_, path);
  const ScattererGrid* grid = nullptr;
  if (search_ == SearchMethod::Grid) {
    grid_.Build(medium_.View());
    grid = &grid_;
  }
  photon_ = Photon::Entering(parameters_.cavity, parameters_.direction);
  for (std::int64_t steps = 1;; ++steps) {
    const StepResult step = PhotonStep(medium_.View(), photon_, histogram_, grid);
    if (step.kind == StepKind::WallReached) {
      return {path, photon_.length, photon_.scatterings, step.point, photon_.direction, step.marks, step.histogramBin};
    }
    if (photon_.scatterings >= maxScatterings_) {
      return {path,  photon_.length, photon_.scatterings, photon_.position, photon_.direction, {}, NoBin,
              PathOutcome::Trapped};
    }
    if (stop && steps % StepsBetweenStopChecks == 0 && stop->load(std::memory_order_relaxed)) throw TraceStopped{};
  }
}

}  // namespace photonsim
