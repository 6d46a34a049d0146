#include "simulation/path_tracer.h"

namespace photonsim {
namespace {

// A stop is seen within a few milliseconds even inside a path of millions of
// steps, and a relaxed load this rarely costs nothing.
constexpr std::int64_t StepsBetweenStopChecks = 4096;

}  // namespace

PathRecord PathTracer::Trace(std::int64_t path, const std::atomic<bool>* stop, const StepObserver& observe) {
  media_.Place(medium_, parameters_, path);
  const ScattererGrid* grid = nullptr;
  if (search_ == SearchMethod::Grid) {
    grid_.Build(medium_.View());
    grid = &grid_;
  }
  photon_ = Photon::Entering(parameters_.cavity, parameters_.direction);
  PathRecord record;
  record.path = path;
  for (std::int64_t steps = 1;; ++steps) {
    const StepResult step = PhotonStep(medium_.View(), photon_, histogram_, grid);
    if (observe) observe(step);
    record.exits.insert(record.exits.end(), step.exits.begin(), step.exits.begin() + step.exitCount);
    if (step.kind == StepKind::WallReached) {
      record.marks = step.marks;
      record.histogramBin = step.histogramBin;
      record.outcome = photon_.weight > 0 ? PathOutcome::CutOff : PathOutcome::Wall;
      return Finished(std::move(record));
    }
    if (std::int64_t{photon_.scatterings} + photon_.wallReflections >= maxScatterings_) {
      record.outcome = PathOutcome::Trapped;
      return Finished(std::move(record));
    }
    if (stop && steps % StepsBetweenStopChecks == 0 && stop->load(std::memory_order_relaxed)) throw TraceStopped{};
  }
}

PathRecord PathTracer::Finished(PathRecord record) const {
  record.length = photon_.length;
  record.scatterings = photon_.scatterings;
  record.end = photon_.position;
  record.direction = photon_.direction;
  record.transmitted = photon_.transmitted;
  record.reflected = photon_.reflected;
  record.lost = photon_.lost;
  record.cutOff = photon_.weight;
  return record;
}

}  // namespace photonsim
