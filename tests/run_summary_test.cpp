#include "simulation/run_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulation/run.h"

namespace photonsim {
namespace {

PathRecord Path(double length, int scatterings) {
  PathRecord record;
  record.length = length;
  record.scatterings = scatterings;
  return record;
}

RunSummary SummaryOf(const std::vector<PathRecord>& records) {
  RunSummary summary;
  for (const PathRecord& record : records) summary.Count(record);
  return summary;
}

// Lengths 2, 2, 6, 6 after 0 to 3 scatterings, worked by hand: mean length 4
// with sample variance 16/3; scatterings mean 1.5, variance 5/3; mean free
// path 16/10, whose residuals length - 1.6 × flights are ±0.4, ±1.2.
TEST(RunSummary, GivesMeansWithTheirStandardErrors) {
  const RunSummary summary = SummaryOf({Path(2, 0), Path(2, 1), Path(6, 2), Path(6, 3)});
  const Estimate length = MeanPathLength(summary);
  const Estimate scatterings = MeanScatterings(summary);
  const Estimate freePath = MeanFreePath(summary);
  EXPECT_EQ(length.mean, 4.0);
  EXPECT_DOUBLE_EQ(length.standardError, std::sqrt(16.0 / 3 / 4));
  EXPECT_EQ(scatterings.mean, 1.5);
  EXPECT_DOUBLE_EQ(scatterings.standardError, std::sqrt(5.0 / 3 / 4));
  EXPECT_EQ(freePath.mean, 1.6);
  EXPECT_NEAR(freePath.standardError, std::sqrt(3.2 / 3 / 4) / 2.5, 1e-12);  // the expanded squares cancel
}

TEST(RunSummary, LeavesUndefinedWhatTooFewPathsCannotGive) {
  const Estimate none = MeanPathLength(RunSummary());
  EXPECT_TRUE(std::isnan(none.mean));
  EXPECT_TRUE(std::isnan(none.standardError));
  const RunSummary one = SummaryOf({Path(3, 1)});
  EXPECT_EQ(MeanFreePath(one).mean, 1.5);
  EXPECT_TRUE(std::isnan(MeanFreePath(one).standardError));
  EXPECT_TRUE(std::isnan(MeanScatterings(one).standardError));
}

// Paths of a real run split at uneven places and added back in another
// order: the same totals, bit for bit.
TEST(RunSummary, PartsOfARunAddUpToTheWholeRun) {
  const Parameters parameters{.scatterers = 600, .radius = 3, .cavity = {60, 90, 50}, .direction = {0, 0, 1}};
  RunOptions all;
  all.count = 90;
  RunSummary whole;
  RunPaths(parameters, all, whole, nullptr);

  RunSummary parts;
  for (const auto& [first, count] : {std::pair{37, 53}, std::pair{0, 37}}) {
    RunOptions slice;
    slice.first = first;
    slice.count = count;
    RunSummary part;
    RunPaths(parameters, slice, part, nullptr);
    parts.Add(part);
  }
  EXPECT_EQ(parts.paths, whole.paths);
  EXPECT_EQ(parts.totalLength, whole.totalLength);
  EXPECT_EQ(parts.totalSquaredLength, whole.totalSquaredLength);
  EXPECT_EQ(parts.totalLengthTimesFlights, whole.totalLengthTimesFlights);
  EXPECT_EQ(parts.totalScatterings, whole.totalScatterings);
  EXPECT_EQ(parts.totalSquaredScatterings, whole.totalSquaredScatterings);
  EXPECT_EQ(parts.endsOnWall, whole.endsOnWall);
  EXPECT_EQ(parts.endsOnNoWall, whole.endsOnNoWall);
  EXPECT_EQ(parts.unbinned, whole.unbinned);
  EXPECT_EQ(parts.histogram, whole.histogram);
}

}  // namespace
}  // namespace photonsim
