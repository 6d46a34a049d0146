/*
 * Traces the run's paths in parallel batches with OpenMP and folds them into a RunSummary in path
 * order, so the totals match a single thread tracing paths 0, 1, 2 and so on. Each path's seed is
 * advanced from 0 straight to where the media of all earlier paths leave it, so a path's result
 * does not depend on which thread traces it. Workers keep their state and grid across paths and
 * are indexed by OpenMP thread number. A failure is captured per path and rethrown when its turn
 * comes.
 */
#include "batch/batch_run.h"

#include <omp.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "batch/csv_output.h"
#include "simulation/path_trace.h"
#include "simulation/random_source.h"
#include "simulation/scatterer_grid.h"

namespace photonsim::batch {
namespace {

// Paths traced in parallel before their results are taken in path order.
constexpr std::int64_t PathsPerThreadAndBatch = 256;

// What one worker keeps between its paths.
struct Worker {
  SimulationState state;
  ScattererGrid grid;
};

struct TracedPath {
  PathOutcome outcome;
  // Set instead of outcome when tracing threw. The exception is carried out of the parallel loop
  // and rethrown in path order.
  std::exception_ptr failure;
};

void Count(RunSummary& summary, const PathOutcome& outcome) {
  ++summary.paths;
  summary.totalLength += outcome.length;
  summary.totalScatterings += outcome.scatterings;
  const WallMarks& m = outcome.marks;
  // The order matches endsOnWall and the names in WriteSummary. A path ending on an edge or corner
  // counts on each wall it touches, so endsOnWall can sum to more than paths.
  const bool marks[WallCount] = {m.outputSurface, m.incidentSurface, m.wallX0, m.wallXL, m.wallY0, m.wallYL};
  bool anyWall = false;
  for (int wall = 0; wall < WallCount; ++wall) {
    if (!marks[wall]) continue;
    ++summary.endsOnWall[wall];
    anyWall = true;
  }
  if (!anyWall) ++summary.endsOnNoWall;
  // Each path adds exactly 1 to its bin, so the sums do not depend on the order.
  if (outcome.histogramBin == NoBin) {
    ++summary.unbinned;
  } else {
    summary.histogram[static_cast<std::size_t>(outcome.histogramBin)] += 1;
  }
}

// Path `path` from a fresh program start: its medium is drawn where the
// generator stands after the media of all the paths before it.
TracedPath Trace(Worker& worker, const BatchOptions& options, char localeSeparator, std::uint64_t drawsPerPath,
                 std::int64_t path) {
  TracedPath traced;
  try {
    // The seed jumps drawsPerPath × path draws from 0. For example, path 5 with 30 scatterers
    // starts 150 × RandomDrawsPerScatterer draws in. The product is unsigned and wraps modulo
    // 2^64.
    worker.state.RandomSeed = AdvanceSeed(0, drawsPerPath * static_cast<std::uint64_t>(path));
    // A null grid selects the search that tests every sphere.
    ScattererGrid* grid = options.search == SearchMethod::Grid ? &worker.grid : nullptr;
    traced.outcome = TraceNextPath(worker.state, options.texts, localeSeparator, grid);
  } catch (...) {
    traced.failure = std::current_exception();
  }
  return traced;
}

// A zero count gives 0 instead of a NaN.
double Mean(double total, double count) { return count > 0 ? total / count : 0.0; }

}  // namespace

std::uint64_t DrawsPerPath(const ParameterTexts& texts, char localeSeparator) {
  SimulationState parameters;
  ReadParameters(parameters, texts, localeSeparator);
  // A negative scatterer count is taken as 0 draws.
  return RandomDrawsPerScatterer * static_cast<std::uint64_t>(std::max(parameters.ScattererCount, 0));
}

void RunBatch(const BatchOptions& options, char localeSeparator, std::ostream* perPath, RunSummary& summary,
              const ProgressCallback& progress) {
  if (perPath) WritePerPathHeader(*perPath);
  const std::uint64_t drawsPerPath = DrawsPerPath(options.texts, localeSeparator);
  const int threads = std::max(options.threads, 1);
  std::vector<Worker> workers(static_cast<std::size_t>(threads));
  // With 8 threads a batch is 2048 paths. traced is sized once, to the smaller of that and
  // options.paths, and reused for every batch.
  const std::int64_t batch = PathsPerThreadAndBatch * threads;
  std::vector<TracedPath> traced(static_cast<std::size_t>(std::min(batch, options.paths)));
  for (std::int64_t first = 0; first < options.paths; first += batch) {
    const std::int64_t count = std::min(batch, options.paths - first);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4)
    for (std::int64_t i = 0; i < count; ++i) {
      // Each OpenMP thread uses its own Worker, so the workers' state is never shared between
      // threads.
      Worker& worker = workers[static_cast<std::size_t>(omp_get_thread_num())];
      traced[static_cast<std::size_t>(i)] = Trace(worker, options, localeSeparator, drawsPerPath, first + i);
    }
    // In path order, as one thread would have: a failure ends the run there.
    for (std::int64_t i = 0; i < count; ++i) {
      const TracedPath& path = traced[static_cast<std::size_t>(i)];
      // Rethrowing here leaves summary holding exactly the paths before the failing one, even
      // though later paths in the batch were already traced.
      if (path.failure) std::rethrow_exception(path.failure);
      if (perPath) WritePerPathRow(*perPath, first + i, path.outcome);
      Count(summary, path.outcome);
      if (progress) progress(first + i + 1);
    }
  }
}

void WriteSummary(std::ostream& out, const RunSummary& summary) {
  const auto paths = static_cast<double>(summary.paths);
  const auto scatterings = static_cast<double>(summary.totalScatterings);
  out << "paths: " << summary.paths << '\n'
      << "mean path length: " << FormatShortest(Mean(summary.totalLength, paths)) << '\n'
      << "mean scatterings: " << FormatShortest(Mean(scatterings, paths)) << '\n'
      << "mean free path: " << FormatShortest(Mean(summary.totalLength, scatterings + paths)) << '\n';
  const char* names[WallCount] = {
      "output surface (z = L)", "incident surface (z = 0)", "wall x = 0", "wall x = Lx", "wall y = 0", "wall y = Ly"};
  for (int wall = 0; wall < WallCount; ++wall) {
    out << "ended on " << names[wall] << ": " << summary.endsOnWall[wall] << '\n';
  }
  out << "ended on no wall: " << summary.endsOnNoWall << '\n' << "not counted in any bin: " << summary.unbinned << '\n';
}

}  // namespace photonsim::batch
