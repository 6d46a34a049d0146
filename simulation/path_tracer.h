#pragma once

#include <cstdint>

#include "simulation/medium.h"
#include "simulation/parameters.h"
#include "simulation/photon.h"
#include "simulation/photon_step.h"
#include "simulation/scatterer_grid.h"

namespace photonsim {

// What a finished path gives.
struct PathRecord {
  std::int64_t path = 0;
  double length = 0.0;
  std::int32_t scatterings = 0;
  Vec3 end;
  Vec3 direction;  // after the last reflection
  WallMarks marks;
  int histogramBin = NoBin;
};

enum class SearchMethod { Grid, BruteForce };

// Traces single paths of a run: path k is the (k+1)-th Initial after the
// generator stood at `origin` (a fresh start by default) followed by steps
// until the wall. Keeps one medium's storage and its grid from path to path;
// one tracer a thread.
class PathTracer {
 public:
  PathTracer(const Parameters& parameters, SearchMethod search, RandomSource origin = RandomSource())
      : parameters_(parameters), search_(search), origin_(origin) {}

  // Places path `path`'s medium and the entering photon, then steps until the wall.
  PathRecord Trace(std::int64_t path);

 private:
  Parameters parameters_;
  SearchMethod search_;
  RandomSource origin_;
  Medium medium_;
  ScattererGrid grid_;
  Photon photon_;
  FlightHistogram histogram_{};  // the bins' arithmetic needs one; the run counts by the record's bin
};

}  // namespace photonsim
