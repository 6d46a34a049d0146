#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "simulation/numbers/simulation_error.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/path_tracer.h"
#include "simulation/run/precision_target.h"
#include "simulation/run/run_summary.h"

namespace photonsim {

// Most threads a run takes.
inline constexpr int MaxThreads = 1024;

struct RunOptions {
  std::int64_t first = 0;
  std::int64_t count = 0;
  int threads = 1;
  SearchMethod search = SearchMethod::Grid;
  MediaSource media;
  std::int32_t maxScatterings = DefaultMaxScatterings;  // a path that reaches it is trapped
  // With targets, the run ends at the first check where all are met; `count`
  // is then the most paths it traces.
  std::vector<PrecisionTarget> until;
  // Set from any thread, ends the run within a few thousand steps: the paths
  // finished before it are counted, none after them.
  const std::atomic<bool>* stop = nullptr;
};

// Why a run ended.
enum class RunEnd { AllTraced, Stopped, ConsumerDeclined, PrecisionReached };

// What ended a run, in the words every front end uses: "the precision
// targets, all met after 51200 paths", "--paths (100000 paths), before every
// precision target was met", "SIGINT, after 900 paths", "a failure, after 17
// paths". `limit` names the most paths ("--paths"), `stopper` what set the
// stop flag ("SIGINT").
struct RunEndWords {
  RunEnd end = RunEnd::AllTraced;
  std::int64_t paths = 0;
  bool targetsUnmet = false;  // precision targets were given, and not all are met
  bool failed = false;
  std::string limit;
  std::string stopper;
};
std::string StoppedBy(const RunEndWords& words);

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
// handed on. With targets, the checks are on the summary of this call's
// paths, after every PathsBetweenPrecisionChecks of them.
RunEnd RunPaths(const Parameters& parameters, const RunOptions& paths, RunSummary& summary,
                const PathConsumer& consume);

}  // namespace photonsim
