/*
 * Fills RunSummary from path records, merges summaries and turns their sums into estimates. Count
 * first adds a path's exits to the histograms and its shares to the ShareSums. A trapped path
 * stops there; any other also adds its length, scatterings and end walls. Add merges another
 * summary field by field. The Mean functions pass sums to FromSums, except MeanFreePath, which
 * estimates a ratio.
 */
#include "simulation/run/run_summary.h"

#include <cmath>
#include <limits>

namespace photonsim {
namespace {

// NaN marks an undefined estimate, and any comparison with it is false.
constexpr double NotDefined = std::numeric_limits<double>::quiet_NaN();

// Mean and standard error of a sample from its size, sum and sum of squares.
Estimate FromSums(double count, double sum, double sumOfSquares) {
  // With no values both figures are NaN. With one value only the mean exists, since the variance
  // divides by count - 1.
  if (count == 0) return {NotDefined, NotDefined};
  const double mean = sum / count;
  if (count < 2) return {mean, NotDefined};
  // (Σx² - Σx·mean)/(n - 1) is the sample variance: values 1, 2, 3 give (14 - 6·2)/2 = 1 and a
  // standard error of √(1/3) ≈ 0.577. fmax clamps a slightly negative result, which rounding in a
  // difference of close numbers can produce.
  const double variance = std::fmax((sumOfSquares - sum * mean) / (count - 1), 0.0);
  return {mean, std::sqrt(variance / count)};
}

}  // namespace

// Keeping the sum of squares lets MeanShare get a standard error without the individual shares.
void ShareSums::Count(double share) {
  total.Add(share);
  totalSquared.Add(share * share);
}

void ShareSums::Add(const ShareSums& other) {
  total.Add(other.total);
  totalSquared.Add(other.totalSquared);
}

namespace {

void CountExits(RunSummary& summary, const PathRecord& record) {
  // An exit without a bin goes into no histogram. Any other exit adds its share to the all-face
  // histogram and, unless its face is None, to exactly one face histogram: Output to transmitted,
  // Incident to reflected, any other face to sides.
  for (const PathExit& exit : record.exits) {
    if (exit.histogramBin == NoBin) continue;
    summary.histogram.Add(exit.histogramBin, exit.share);
    ExactHistogram& face = exit.face == Face::Output     ? summary.transmittedHistogram
                           : exit.face == Face::Incident ? summary.reflectedHistogram
                                                         : summary.sidesHistogram;
    if (exit.face != Face::None) face.Add(exit.histogramBin, exit.share);
  }
  // These run for every path, trapped ones included, because Count calls CountExits before its
  // trapped check.
  summary.transmitted.Count(record.transmitted);
  summary.reflected.Count(record.reflected);
  summary.lost.Count(record.lost);
  summary.cutOff.Count(record.cutOff);
  summary.absorbed.Count(record.absorbed);
}

}  // namespace

void RunSummary::Count(const PathRecord& record) {
  // Trapped paths are counted in paths, trapped, histograms and shares, but not in lengths,
  // scatterings, walls or unbinned.
  ++paths;
  CountExits(*this, record);
  if (record.outcome == PathOutcome::Trapped) {
    ++trapped;
    return;
  }
  totalLength.Add(record.length);
  totalSquaredLength.Add(record.length * record.length);
  // A path of length 3.0 with 2 scatterings has 3 free flights and adds 9.0; MeanFreePath needs
  // this cross term.
  totalLengthTimesFlights.Add(record.length * (static_cast<double>(record.scatterings) + 1.0));
  totalScatterings += record.scatterings;
  // Squaring in 64-bit unsigned integers keeps the square exact before it enters the sum.
  const auto scatterings = static_cast<std::uint64_t>(record.scatterings);
  totalSquaredScatterings.Add(scatterings * scatterings);
  const std::array<bool, WallCount> marks = MarkedWalls(record.marks);
  bool anyWall = false;
  // A path may mark several walls, and each is counted, so the wall counts can add up to more than
  // the paths that reached a wall.
  for (std::size_t wall = 0; wall < marks.size(); ++wall) {
    if (!marks[wall]) continue;
    ++endsOnWall[wall];
    anyWall = true;
  }
  if (!anyWall) ++endsOnNoWall;
  // This tests the path's own bin, not those of its exits.
  if (record.histogramBin == NoBin) ++unbinned;
}

// Every counter and sum that Count touches is added here, so merging the summaries of separate
// runs gives their joint summary.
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
  histogram.Add(other.histogram);
  transmittedHistogram.Add(other.transmittedHistogram);
  reflectedHistogram.Add(other.reflectedHistogram);
  sidesHistogram.Add(other.sidesHistogram);
  transmitted.Add(other.transmitted);
  reflected.Add(other.reflected);
  lost.Add(other.lost);
  cutOff.Add(other.cutOff);
  absorbed.Add(other.absorbed);
}

FaceHistograms HistogramsOf(const RunSummary& summary) {
  return {summary.histogram.Values(), summary.transmittedHistogram.Values(), summary.reflectedHistogram.Values(),
          summary.sidesHistogram.Values()};
}

// The divisor of the length, scattering and free-path means.
std::int64_t PathsReachingWall(const RunSummary& summary) { return summary.paths - summary.trapped; }

double TrappedShare(const RunSummary& summary) {
  if (summary.paths == 0) return NotDefined;
  return static_cast<double>(summary.trapped) / static_cast<double>(summary.paths);
}

Estimate MeanPathLength(const RunSummary& summary) {
  return FromSums(static_cast<double>(PathsReachingWall(summary)), summary.totalLength.Value(),
                  summary.totalSquaredLength.Value());
}

Estimate MeanScatterings(const RunSummary& summary) {
  return FromSums(static_cast<double>(PathsReachingWall(summary)), static_cast<double>(summary.totalScatterings),
                  summary.totalSquaredScatterings.Value());
}

Estimate MeanFreePath(const RunSummary& summary) {
  // Each non-trapped path has scatterings + 1 flights, so the total number of flights is
  // totalScatterings + count. For example, two paths of length 2 and 4 with 1 and 3 scatterings
  // have 6 flights, a ratio of 6/6 = 1.0.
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
  // In the example, residuals = 20 - 2·1·20 + 1·20 = 0, since each path's length is exactly its
  // number of flights, so the error is 0. Dividing by the mean number of flights turns the error
  // of the mean residual into the error of the ratio.
  return {ratio, std::sqrt(std::fmax(residuals, 0.0) / (count - 1) / count) / meanFlights};
}

// The divisor is all paths, trapped ones included, not only those that reached a wall.
Estimate MeanShare(const RunSummary& summary, const ShareSums& share) {
  return FromSums(static_cast<double>(summary.paths), share.total.Value(), share.totalSquared.Value());
}

}  // namespace photonsim
