#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "simulation/parameters/parameters.h"
#include "simulation/path/path_tracer.h"

namespace photonsim {

// The window's run as the runners describe theirs.
struct WindowRun {
  Parameters parameters;  // as the run's Initials read them
  std::int32_t maxScatterings = DefaultMaxScatterings;
  int threads = 1;
  double elapsedSeconds = 0.0;
  bool complete = false;  // ended at its limit, rather than stopped
  // The paths are photonsim-batch's paths of the same numbers: one after
  // another, each medium where a fresh start's path of that number draws it.
  // Otherwise the file holds no parameter file to repeat them with, and says why.
  bool repeatable = true;
};

// The parameter file of the set-up page's values: an automatic run's paths
// (the limit + 1) of the window's generator.
std::string SetUpParameterFile(const Parameters& parameters, std::int32_t maxScatterings);

// The engine's run file of `records`, the paths counted since the histograms
// were last emptied, in path order; replaces `name` only once written whole,
// leaving an earlier file as it was when a write fails (SimulationError).
void SaveRunFile(const std::string& name, const WindowRun& run, std::span<const PathRecord> records);

}  // namespace photonsim
