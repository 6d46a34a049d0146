#include "simulation/path/path_tracer.h"

#include <cmath>

#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

namespace photonsim {
namespace {

// A stop is seen within a few milliseconds even inside a path of millions of
// steps, and a relaxed load this rarely costs nothing.
constexpr std::int64_t StepsBetweenStopChecks = 4096;

}  // namespace

PathTracer::PathTracer(const Parameters& parameters, SearchMethod search, MediaSource media,
                       std::int32_t maxScatterings)
    : parameters_(parameters), search_(search), media_(media), maxScatterings_(maxScatterings) {
  if (media_.generator == Generator::Lazy) {
    // The brute force would need every sphere placed.
    if (search_ == SearchMethod::BruteForce) throw SimulationError("a lazy medium is searched by its cells only");
    lazy_.emplace(parameters_, media_.seed, media_.lazyMemory);
  }
}

PathRecord PathTracer::Trace(std::int64_t path, const std::atomic<bool>* stop, const StepObserver& observe) {
  const bool diffuse = parameters_.source.kind != SourceKind::Pencil;
  if (lazy_) {
    lazy_->Reset(path);
    photon_ = EnteringPhoton(parameters_, media_.Entry(parameters_, path));
    const bool cut = diffuse && lazy_->Inside(photon_.position);
    // Only an observer sees which sphere was hit: its place in key order, a
    // walk up the tree, is found for it alone.
    const auto step = [this, &observe] {
      StepResult result = PhotonStep(*lazy_, photon_, histogram_);
      if (observe && result.scatterer >= 0) {
        result.scatterer = lazy_->OrderOf(static_cast<std::int32_t>(result.scatterer));
      }
      return result;
    };
    return Follow(path, cut, [this] { return lazy_->View(); }, step, stop, observe);
  }
  media_.Place(medium_, parameters_, path);
  const ScattererGrid* grid = nullptr;
  if (search_ == SearchMethod::Grid) {
    grid_.Build(medium_.View());
    grid = &grid_;
  }
  photon_ = EnteringPhoton(parameters_, media_.Entry(parameters_, path));
  const bool cut = diffuse && InsideSphere(medium_.View(), photon_.position);
  return Follow(
      path, cut, [this] { return medium_.View(); },
      [this, grid] { return PhotonStep(medium_.View(), photon_, histogram_, grid); }, stop, observe);
}

template <typename View, typename Step>
PathRecord PathTracer::Follow(std::int64_t path, bool cut, const View& view, const Step& step,
                              const std::atomic<bool>* stop, const StepObserver& observe) {
  PathRecord record;
  record.path = path;
  for (std::int64_t steps = 1;; ++steps) {
    const StepResult result = cut && steps == 1 ? ReflectOffCutSphere(view(), photon_, histogram_) : step();
    if (observe) observe(result);
    record.exits.insert(record.exits.end(), result.exits.begin(), result.exits.begin() + result.exitCount);
    if (result.kind == StepKind::WallReached) {
      EndAtWall(record, result, photon_, parameters_.absorption);
      return record;
    }
    if (std::int64_t{photon_.scatterings} + photon_.wallReflections >= maxScatterings_) {
      EndTrapped(record, photon_, parameters_.absorption);
      return record;
    }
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
