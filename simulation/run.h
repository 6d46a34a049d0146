#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "simulation/flight_histogram.h"
#include "simulation/parameters.h"
#include "simulation/path_tracer.h"
#include "simulation/simulation_error.h"

namespace photonsim {

inline constexpr int WallCount = 6;
// Most threads a run takes.
inline constexpr int MaxThreads = 1024;

// Totals over the paths of a run so far.
struct RunSummary {
  std::int64_t paths = 0;
  double totalLength = 0.0;
  std::int64_t totalScatterings = 0;
  std::array<std::int64_t, WallCount> endsOnWall{};  // output, incident, x0, xL, y0, yL
  std::int64_t endsOnNoWall = 0;
  std::int64_t unbinned = 0;
  FlightHistogram histogram{};

  void Count(const PathRecord& record);

  // The means every front end reports; 0 over no paths.
  double MeanPathLength() const;
  double MeanScatterings() const;
  double MeanFreePath() const;  // total length over straight segments, scatterings + paths
};

struct RunOptions {
  std::int64_t first = 0;
  std::int64_t count = 0;
  int threads = 1;
  SearchMethod search = SearchMethod::Grid;
  RandomSource origin;  // where path 0's medium starts drawing
  // Set from any thread, ends the run after the paths already traced; none
  // after them is counted.
  const std::atomic<bool>* stop = nullptr;
};

// Called with each path's record in path order, after it is counted;
// returning false stops the run there.
using PathConsumer = std::function<bool(const PathRecord&)>;

// A path that failed: the engine's message, and the path's number.
class PathError : public SimulationError {
 public:
  PathError(std::int64_t path, const SimulationError& error) : SimulationError(error.what()), path_(path) {}
  std::int64_t path() const { return path_; }

 private:
  std::int64_t path_;
};

// Traces paths [first, first + count) on `threads` threads. The results are
// those of one thread tracing the paths in order: each path is counted in
// `summary` and handed to `consume` in path order. The first failing path
// ends the run with a PathError once the paths before it are counted and
// handed on.
void RunPaths(const Parameters& parameters, const RunOptions& paths, RunSummary& summary, const PathConsumer& consume);

}  // namespace photonsim
