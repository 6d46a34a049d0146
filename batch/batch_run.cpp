#include "batch/batch_run.h"

#include "batch/csv_output.h"
#include "simulation/path_trace.h"

namespace photonsim::batch {
namespace {

void Count(RunSummary& summary, const PathOutcome& outcome, const SimulationState& state) {
  ++summary.paths;
  summary.totalLength += outcome.length;
  summary.totalScatterings += outcome.scatterings;
  const WallMarks& m = outcome.marks;
  const bool marks[WallCount] = {m.outputSurface, m.incidentSurface, m.wallX0, m.wallXL, m.wallY0, m.wallYL};
  bool anyWall = false;
  for (int wall = 0; wall < WallCount; ++wall) {
    if (!marks[wall]) continue;
    ++summary.endsOnWall[wall];
    anyWall = true;
  }
  if (!anyWall) ++summary.endsOnNoWall;
  if (outcome.histogramBin == NoBin) ++summary.unbinned;
  summary.histogram = state.FlightHistogram;
}

double Mean(double total, double count) { return count > 0 ? total / count : 0.0; }

}  // namespace

void RunBatch(const BatchOptions& options, char localeSeparator, std::ostream* perPath, RunSummary& summary,
              const ProgressCallback& progress) {
  SimulationState state;
  if (perPath) WritePerPathHeader(*perPath);
  for (std::int64_t path = 0; path < options.paths; ++path) {
    const PathOutcome outcome = TraceNextPath(state, options.texts, localeSeparator);
    if (perPath) WritePerPathRow(*perPath, path, outcome);
    Count(summary, outcome, state);
    if (progress) progress(path + 1);
  }
}

void WriteSummary(std::ostream& out, const RunSummary& summary) {
  const auto paths = static_cast<double>(summary.paths);
  const auto scatterings = static_cast<double>(summary.totalScatterings);
  out << "paths: " << summary.paths << '\n'
      << "mean path length: " << FormatShortest(Mean(summary.totalLength, paths)) << '\n'
      << "mean scatterings: " << FormatShortest(Mean(scatterings, paths)) << '\n'
      << "mean free path: " << FormatShortest(Mean(summary.totalLength, scatterings + paths)) << '\n';
  const char* names[WallCount] = {"output surface (z = L)", "incident surface (z = 0)", "wall x = 0",
                                  "wall x = Lx",            "wall y = 0",               "wall y = Ly"};
  for (int wall = 0; wall < WallCount; ++wall) {
    out << "ended on " << names[wall] << ": " << summary.endsOnWall[wall] << '\n';
  }
  out << "ended on no wall: " << summary.endsOnNoWall << '\n'
      << "not counted in any bin: " << summary.unbinned << '\n';
}

}  // namespace photonsim::batch
