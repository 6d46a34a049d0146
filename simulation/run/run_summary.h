#pragma once

#include <array>
#include <cstdint>

#include "simulation/numbers/exact_sum.h"
#include "simulation/path/flight_histogram.h"
#include "simulation/path/path_tracer.h"
#include "simulation/run/exact_histogram.h"
#include "simulation/run/histogram_csv.h"

namespace photonsim {

inline constexpr int WallCount = 6;
// The walls a path ended on, in the order every output lists them: output
// (z = L), incident (z = 0), x = 0, x = Lx, y = 0, y = Ly.
inline std::array<bool, WallCount> MarkedWalls(const WallMarks& m) {
  return {m.outputSurface, m.incidentSurface, m.wallX0, m.wallXL, m.wallY0, m.wallYL};
}

// Totals over the paths of a run so far. The sums are exact, so summaries of
// parts of a run add up to the whole run's, bit for bit, in any order.
// A share of every path: its sum and its sum of squares.
struct ShareSums {
  ExactSum total;
  ExactSum totalSquared;
  void Count(double share);
  void Add(const ShareSums& other);
  bool operator==(const ShareSums&) const = default;
};

// The histograms, the shares and the counts of paths and of trapped ones are
// over every path; every other figure is over the paths that reached a wall.
struct RunSummary {
  std::int64_t paths = 0;
  std::int64_t trapped = 0;  // ended at the scattering limit
  ExactSum totalLength;
  ExactSum totalSquaredLength;
  ExactSum totalLengthTimesFlights;  // length × (scatterings + 1): each path's length times its free flights
  std::int64_t totalScatterings = 0;
  ExactSum totalSquaredScatterings;
  std::array<std::int64_t, WallCount> endsOnWall{};  // output, incident, x0, xL, y0, yL
  std::int64_t endsOnNoWall = 0;
  std::int64_t unbinned = 0;  // paths whose last exit no bin counted
  // Each exit's share at its path length: through every face, z = L, z = 0
  // and the four side walls.
  ExactHistogram histogram;
  ExactHistogram transmittedHistogram;
  ExactHistogram reflectedHistogram;
  ExactHistogram sidesHistogram;
  ShareSums transmitted;
  ShareSums reflected;
  ShareSums lost;
  ShareSums cutOff;
  ShareSums absorbed;

  void Count(const PathRecord& record);
  void Add(const RunSummary& other);
  bool operator==(const RunSummary&) const = default;
};

FaceHistograms HistogramsOf(const RunSummary& summary);

std::int64_t PathsReachingWall(const RunSummary& summary);
// Trapped paths over all paths; NaN with none.
double TrappedShare(const RunSummary& summary);

// A mean over the paths that reached a wall and its standard error; the error is NaN below two
// paths, the mean NaN with none.
struct Estimate {
  double mean = 0.0;
  double standardError = 0.0;
};

Estimate MeanPathLength(const RunSummary& summary);
Estimate MeanScatterings(const RunSummary& summary);
// Total length over total free flights, a ratio of two means; its error is
// the first-order (delta method) one.
Estimate MeanFreePath(const RunSummary& summary);
// The mean share of a path over every path, trapped ones included.
Estimate MeanShare(const RunSummary& summary, const ShareSums& share);

}  // namespace photonsim
