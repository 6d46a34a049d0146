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
      EndAtWall(record, step, photon_);
      return record;
    }
    if (std::int64_t{photon_.scatterings} + photon_.wallReflections >= maxScatterings_) {
      EndTrapped(record, photon_);
      return record;
    }
    if (stop && steps % StepsBetweenStopChecks == 0 && stop->load(std::memory_order_relaxed)) throw TraceStopped{};
  }
}

namespace {

void TakeWhatThePhotonGathered(PathRecord& record, const Photon& photon) {
  record.length = photon.length;
  record.scatterings = photon.scatterings;
  record.end = photon.position;
  record.direction = photon.direction;
  record.transmitted = photon.transmitted;
  record.reflected = photon.reflected;
  record.lost = photon.lost;
  record.cutOff = photon.weight;
}

}  // namespace

void EndAtWall(PathRecord& record, const StepResult& step, const Photon& photon) {
  record.marks = step.marks;
  record.histogramBin = step.histogramBin;
  record.outcome = photon.weight > 0 ? PathOutcome::CutOff : PathOutcome::Wall;
  TakeWhatThePhotonGathered(record, photon);
}

void EndTrapped(PathRecord& record, const Photon& photon) {
  record.outcome = PathOutcome::Trapped;
  TakeWhatThePhotonGathered(record, photon);
}

}  // namespace photonsim
