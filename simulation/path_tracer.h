#pragma once

#include <atomic>
#include <cstdint>

#include "simulation/media_source.h"
#include "simulation/medium.h"
#include "simulation/parameters.h"
#include "simulation/photon.h"
#include "simulation/photon_step.h"
#include "simulation/scatterer_grid.h"

namespace photonsim {

// Past the localization transition a photon can be caught for ever among
// overlapping spheres: a path that reaches this many scatterings ends there.
inline constexpr std::int32_t DefaultMaxScatterings = 1000000;

// How a path ended: at a wall, or caught at the scattering limit, where it stood.
enum class PathOutcome : std::int32_t { Wall, Trapped };

// What a finished path gives.
struct PathRecord {
  std::int64_t path = 0;
  double length = 0.0;
  std::int32_t scatterings = 0;
  Vec3 end;
  Vec3 direction;  // after the last reflection
  WallMarks marks;
  int histogramBin = NoBin;
  PathOutcome outcome = PathOutcome::Wall;  // trapped: no marks and no bin
};

// Thrown by Trace when it sees the stop flag part way through a path.
struct TraceStopped {};

enum class SearchMethod { Grid, BruteForce };

// Traces single paths of a run: path k's medium from `media` (by default the
// (k+1)-th Initial after a fresh start), then steps until the wall or the
// scattering limit. Keeps one medium's storage and its grid from path to
// path; one tracer a thread.
class PathTracer {
 public:
  PathTracer(const Parameters& parameters, SearchMethod search, MediaSource media = {},
             std::int32_t maxScatterings = DefaultMaxScatterings)
      : parameters_(parameters), search_(search), media_(media), maxScatterings_(maxScatterings) {}

  // Places path `path`'s medium and the entering photon, then steps until the
  // wall, or until `maxScatterings` scatterings, which make it trapped. Looks
  // at `stop` every few thousand steps and throws TraceStopped once it is set.
  PathRecord Trace(std::int64_t path, const std::atomic<bool>* stop = nullptr);

 private:
  Parameters parameters_;
  SearchMethod search_;
  MediaSource media_;
  std::int32_t maxScatterings_;
  Medium medium_;
  ScattererGrid grid_;
  Photon photon_;
  FlightHistogram histogram_{};  // the bins' arithmetic needs one; the run counts by the record's bin
};

}  // namespace photonsim
