#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>

#include "batch/batch_options.h"
#include "simulation/simulation_state.h"

namespace photonsim::batch {

inline constexpr int WallCount = 6;

// Totals over the paths traced so far.
struct RunSummary {
  std::int64_t paths = 0;
  double totalLength = 0.0;
  std::int64_t totalScatterings = 0;
  std::array<std::int64_t, WallCount> endsOnWall{};  // output, incident, x0, xL, y0, yL
  std::int64_t endsOnNoWall = 0;
  std::int64_t unbinned = 0;
  // The flight histogram after the last path that finished.
  std::array<double, HistogramBins> histogram{};
};

// Called after each finished path with the number of paths done.
using ProgressCallback = std::function<void(std::int64_t)>;

// How many random numbers each path's medium draws.
std::uint64_t DrawsPerPath(const ParameterTexts& texts, char localeSeparator);

// Traces options.paths paths from a fresh state on options.threads threads,
// writing a row per path to `perPath` when it is not null. The results are
// those of one thread tracing the paths in order. Fills `summary` as it goes,
// so that it holds the paths before the first failing one when a
// SimulationError ends the run.
void RunBatch(const BatchOptions& options, char localeSeparator, std::ostream* perPath, RunSummary& summary,
              const ProgressCallback& progress);

void WriteSummary(std::ostream& out, const RunSummary& summary);

}  // namespace photonsim::batch
