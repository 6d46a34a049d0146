#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "simulation/medium/lazy_medium.h"
#include "simulation/medium/medium.h"
#include "simulation/medium/scatterer_grid.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/media_source.h"
#include "simulation/path/photon.h"
#include "simulation/path/photon_step.h"

namespace photonsim {

// Past the localization transition a photon can be caught for ever among
// overlapping spheres: a path that reaches this many scatterings ends there.
inline constexpr std::int32_t DefaultMaxScatterings = 1000000;

// How a path ended: at a wall that reflects nothing, caught at the scattering
// limit where it stood, or at a reflection that left it less than
// CutOffWeight, absorption included.
enum class PathOutcome : std::int32_t { Wall, Trapped, CutOff };

// What a finished path gives, but its exits: plain values, sent as bytes.
struct PathFigures {
  std::int64_t path = 0;
  double length = 0.0;
  std::int32_t scatterings = 0;
  Vec3 end;
  Vec3 direction;  // after the last reflection
  WallMarks marks;
  int histogramBin = NoBin;                 // of the last exit
  PathOutcome outcome = PathOutcome::Wall;  // trapped: no marks and no bin
  // The shares that left through z = L, z = 0 and the side walls, the
  // weight the photon still carried at the end, and what the host and the
  // spheres absorbed; they add up to 1.
  double transmitted = 0.0;
  double reflected = 0.0;
  double lost = 0.0;
  double cutOff = 0.0;
  double absorbed = 0.0;
};

struct PathRecord : PathFigures {
  std::vector<PathExit> exits;  // in path order
};

// A record's ending: at the wall step that ended the path, or trapped where
// the photon stood; then what the photon gathered on its way, under the
// medium's absorption.
void EndAtWall(PathRecord& record, const StepResult& step, const Photon& photon, const Absorption& absorption = {});
void EndTrapped(PathRecord& record, const Photon& photon, const Absorption& absorption = {});

// Thrown by Trace when it sees the stop flag part way through a path.
struct TraceStopped {};

// Shown every step of a path as it is traced; may throw to end the path.
using StepObserver = std::function<void(const StepResult&)>;

enum class SearchMethod { Grid, BruteForce };

// Traces single paths of a run: path k's medium from `media` (by default the
// (k+1)-th Initial after a fresh start) and its photon from the source, then
// steps until the wall or the scattering limit. Keeps one medium's storage and its grid from path to
// path; one tracer a thread.
class PathTracer {
 public:
  // A lazy medium is searched by its cells only: brute force with it throws SimulationError.
  PathTracer(const Parameters& parameters, SearchMethod search, MediaSource media = {},
             std::int32_t maxScatterings = DefaultMaxScatterings);

  // Places path `path`'s medium and the entering photon, then steps until the
  // path ends, or until `maxScatterings` reflections off spheres and walls,
  // which make it trapped. Looks
  // at `stop` every few thousand steps and throws TraceStopped once it is set.
  PathRecord Trace(std::int64_t path, const std::atomic<bool>* stop = nullptr, const StepObserver& observe = {});

 private:
  template <typename View, typename Step>
  PathRecord Follow(std::int64_t path, bool cut, const View& view, const Step& step, const std::atomic<bool>* stop,
                    const StepObserver& observe);

  Parameters parameters_;
  SearchMethod search_;
  MediaSource media_;
  std::int32_t maxScatterings_;
  Medium medium_;
  ScattererGrid grid_;
  std::optional<LazyMedium> lazy_;
  Photon photon_;
  FlightHistogram histogram_{};  // the bins' arithmetic needs one; the run counts by the record's bin
};

}  // namespace photonsim
