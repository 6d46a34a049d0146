#pragma once

#include <cstdint>

#include "simulation/media_source.h"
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

// Traces single paths of a run: path k's medium from `media` (by default the
// (k+1)-th Initial after a fresh start), then steps until the wall. Keeps one
// medium's storage and its grid from path to path; one tracer a thread.
class PathTracer {
 public:
  PathTracer(const Parameters& parameters, SearchMethod search, MediaSource media = {})
      : parameters_(parameters), search_(search), media_(media) {}

  // Places path `path`'s medium and the entering photon, then steps until the wall.
  PathRecord Trace(std::int64_t path);

 private:
  Parameters parameters_;
  SearchMethod search_;
  MediaSource media_;
  Medium medium_;
  ScattererGrid grid_;
  Photon photon_;
  FlightHistogram histogram_{};  // the bins' arithmetic needs one; the run counts by the record's bin
};

}  // namespace photonsim
