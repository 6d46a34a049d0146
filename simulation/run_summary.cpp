/*
 * Fills RunSummary from path records, merges summaries and estimates means, using a histogram that
 * counts each non-trapped path once in the bin of its record. Count stops after paths and trapped
 * for a trapped path. Add merges another summary field by field. The Mean functions turn the sums
 * into estimates through FromSums, except MeanFreePath, which uses a first-order ratio error.
 */
#include "simulation/run_summary.h"

#include <cmath>
#include <limits>

namespace photonsim {
namespace {

constexpr double NotDefined = std::numeric_limits<double>::quiet_NaN();

// Mean and standard error of a sample from its size, sum and sum of squares.
Estimate FromSums(double count, double sum, double sumOfSquares) {
  if (count == 0) return {NotDefined, NotDefined};
  const double mean = sum / count;
  if (count < 2) return {mean, NotDefined};
  // Subtracting sum × mean gives (Σx² - (Σx)²/n); the clamp keeps rounding from producing a
  // negative variance and a NaN root.
  const double variance = std::fmax((sumOfSquares - sum * mean) / (count - 1), 0.0);
  return {mean, std::sqrt(variance / count)};
}

}  // namespace

void RunSummary::Count(const PathRecord& record) {
  ++paths;
  // Because of this early return, histogram totals plus unbinned equal paths minus trapped.
  if (record.outcome == PathOutcome::Trapped) {
    ++trapped;
    return;
  }
  totalLength.Add(record.length);
  totalSquaredLength.Add(record.length * record.length);
  totalLengthTimesFlights.Add(record.length * (static_cast<double>(record.scatterings) + 1.0));
  totalScatterings += record.scatterings;
  const auto scatterings = static_cast<std::uint64_t>(record.scatterings);
  totalSquaredScatterings.Add(scatterings * scatterings);
  const WallMarks& m = record.marks;
  // This order matches the index of each wall in endsOnWall: output, incident, x0, xL, y0, yL.
  const bool marks[WallCount] = {m.outputSurface, m.incidentSurface, m.wallX0, m.wallXL, m.wallY0, m.wallYL};
  bool anyWall = false;
  for (int wall = 0; wall < WallCount; ++wall) {
    if (!marks[wall]) continue;
    ++endsOnWall[wall];
    anyWall = true;
  }
  if (!anyWall) ++endsOnNoWall;
  // Each path adds exactly 1 to its bin, so the sums do not depend on the order.
  if (record.histogramBin == NoBin) {
    ++unbinned;
  } else {
    // histogramBin is used as an index without a bound check, so every bin other than NoBin must
    // lie within the histogram.
    histogram[static_cast<std::size_t>(record.histogramBin)] += 1;
  }
}

void RunSummary::Add(const RunSummary& other) {
  paths += other.paths;
  trapped += other.trapped;
  totalLength.Add(other.totalLength);
  totalSquaredLength.Add(other.totalSquaredLength);
  totalLengthTimesFlights.Add(other.totalLengthTimesFlights);
  totalScatterings += other.totalScatterings;
  totalSquaredScatterings.Add(other.totalSquaredScatterings);
  for (int wall = 0; wall < WallCount; ++wall) endsOnWall[wall] += other.endsOnWall[wall];
  endsOnNoWall += other.endsOnNoWall;
  unbinned += other.unbinned;
  // Bins are added one by one over this summary's histogram size.
  for (std::size_t bin = 0; bin < histogram.size(); ++bin) histogram[bin] += other.histogram[bin];
}

std::int64_t PathsReachingWall(const RunSummary& summary) { return summary.paths - summary.trapped; }

double TrappedShare(const RunSummary& summary) {
  if (summary.paths == 0) return NotDefined;
  return static_cast<double>(summary.trapped) / static_cast<double>(summary.paths);
}

Estimate MeanPathLength(const RunSummary& summary) {
  return FromSums(static_cast<double>(PathsReachingWall(summary)), summary.totalLength.Value(), summary.totalSquaredLength.Value());
}

Estimate MeanScatterings(const RunSummary& summary) {
  return FromSums(static_cast<double>(PathsReachingWall(summary)), static_cast<double>(summary.totalScatterings),
                  summary.totalSquaredScatterings.Value());
}

// Flights are scatterings + 1 per path, so the mean free path is total length over total flights,
// NaN with no non-trapped paths.
Estimate MeanFreePath(const RunSummary& summary) {
  const auto count = static_cast<double>(PathsReachingWall(summary));
  if (count == 0) return {NotDefined, NotDefined};
  const double length = summary.totalLength.Value();
  const double scatterings = static_cast<double>(summary.totalScatterings);
  const double flights = scatterings + count;
  const double ratio = length / flights;
  if (count < 2) return {ratio, NotDefined};
  // Σ (length - ratio × flights)², expanded into the sums kept.
  const double squaredFlights = summary.totalSquaredScatterings.Value() + 2 * scatterings + count;
  const double residuals = summary.totalSquaredLength.Value() - 2 * ratio * summary.totalLengthTimesFlights.Value() +
                           ratio * ratio * squaredFlights;
  const double meanFlights = flights / count;
  return {ratio, std::sqrt(std::fmax(residuals, 0.0) / (count - 1) / count) / meanFlights};
}

}  // namespace photonsim
