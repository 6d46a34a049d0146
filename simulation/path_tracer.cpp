/*
 * Traces one path: Trace places the medium, grid and entering photon, then steps, gathering each
 * step's exits, until a wall or the scattering limit; EndAtWall or EndTrapped then fill the record
 * from the photon and reckon the absorbed weight.
 */
#include "simulation/path_tracer.h"

#include <cmath>

#include "simulation/source.h"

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
  photon_ = EnteringPhoton(parameters_, media_.Entry(parameters_, path));
  // A beam or Lambertian photon may enter inside a sphere; then only its first step reflects off
  // the cut surface.
  const bool cut = parameters_.source.kind != SourceKind::Pencil && InsideSphere(medium_.View(), photon_.position);
  PathRecord record;
  record.path = path;
  for (std::int64_t steps = 1;; ++steps) {
    const StepResult step = cut && steps == 1 ? ReflectOffCutSphere(medium_.View(), photon_, histogram_)
                                              : PhotonStep(medium_.View(), photon_, histogram_, grid);
    if (observe) observe(step);
    // Exits from wall reflections along the way are kept too, in step order.
    record.exits.insert(record.exits.end(), step.exits.begin(), step.exits.begin() + step.exitCount);
    if (step.kind == StepKind::WallReached) {
      EndAtWall(record, step, photon_, parameters_.absorption);
      return record;
    }
    // Sphere and wall reflections count together in 64 bits: at the default limit, 999999
    // scatterings and one wall reflection end the path trapped.
    if (std::int64_t{photon_.scatterings} + photon_.wallReflections >= maxScatterings_) {
      EndTrapped(record, photon_, parameters_.absorption);
      return record;
    }
    // Checked only at steps 4096, 8192, ...; the throw leaves photon_ and histogram_ as the last
    // step left them.
    if (stop && steps % StepsBetweenStopChecks == 0 && stop->load(std::memory_order_relaxed)) throw TraceStopped{};
  }
}

namespace {

void TakeWhatThePhotonGathered(PathRecord& record, const Photon& photon, const Absorption& absorption) {
  record.length = photon.length;
  record.scatterings = photon.scatterings;
  record.end = photon.position;
  record.direction = photon.direction;
  record.transmitted = photon.transmitted;
  record.reflected = photon.reflected;
  record.lost = photon.lost;
  record.cutOff = CarriedWeight(photon, absorption);
  // Without absorption nothing is absorbed: the remainder would be rounding.
  if (absorption.Absorbs()) {
    // For example 0.5 transmitted, 0.3 reflected, 0 lost and 0.1 cut off leave 0.1 absorbed; fmax
    // keeps rounding from going negative.
    record.absorbed = std::fmax(1.0 - (((record.transmitted + record.reflected) + record.lost) + record.cutOff), 0.0);
  }
}

}  // namespace

void EndAtWall(PathRecord& record, const StepResult& step, const Photon& photon, const Absorption& absorption) {
  record.marks = step.marks;
  record.histogramBin = step.histogramBin;
  // A photon absorbed below the cut-off among the spheres ends with no exit.
  record.outcome = photon.weight > 0 || step.exitCount == 0 ? PathOutcome::CutOff : PathOutcome::Wall;
  TakeWhatThePhotonGathered(record, photon, absorption);
}

void EndTrapped(PathRecord& record, const Photon& photon, const Absorption& absorption) {
  record.outcome = PathOutcome::Trapped;
  TakeWhatThePhotonGathered(record, photon, absorption);
}

}  // namespace photonsim
