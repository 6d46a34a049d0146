#include "simulation/run/run_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulation/run/run.h"

namespace photonsim {
namespace {

PathRecord Path(double length, int scatterings) {
  PathRecord record;
  record.length = length;
  record.scatterings = scatterings;
  return record;
}

PathRecord Trapped(double length, int scatterings) {
  PathRecord record = Path(length, scatterings);
  record.outcome = PathOutcome::Trapped;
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

// The paths of GivesMeansWithTheirStandardErrors, with two trapped ones among
// them whose lengths and counts would move every figure: only the counts of
// paths and of trapped ones see them. A trapped path is neither unbinned nor
// on no wall: it has no end at all.
TEST(RunSummary, LeavesTrappedPathsOutOfEveryFigureButTheirCount) {
  const RunSummary summary =
      SummaryOf({Path(2, 0), Trapped(1e6, 2000), Path(2, 1), Path(6, 2), Trapped(3e5, 2000), Path(6, 3)});
  EXPECT_EQ(summary.paths, 6);
  EXPECT_EQ(summary.trapped, 2);
  EXPECT_EQ(PathsReachingWall(summary), 4);
  EXPECT_EQ(TrappedShare(summary), 1.0 / 3);
  EXPECT_EQ(summary.totalLength.Value(), 16.0);
  EXPECT_EQ(summary.totalSquaredLength.Value(), 80.0);
  EXPECT_EQ(summary.totalLengthTimesFlights.Value(), 2.0 + 4 + 18 + 24);
  EXPECT_EQ(summary.totalScatterings, 6);
  EXPECT_EQ(summary.totalSquaredScatterings.Value(), 14.0);
  EXPECT_EQ(summary.unbinned, 4);
  EXPECT_EQ(summary.endsOnNoWall, 4);
  EXPECT_EQ(MeanPathLength(summary).mean, 4.0);
  EXPECT_DOUBLE_EQ(MeanPathLength(summary).standardError, std::sqrt(16.0 / 3 / 4));
  EXPECT_EQ(MeanScatterings(summary).mean, 1.5);
  EXPECT_EQ(MeanFreePath(summary).mean, 1.6);
  EXPECT_NEAR(MeanFreePath(summary).standardError, std::sqrt(3.2 / 3 / 4) / 2.5, 1e-12);

  RunSummary merged = SummaryOf({Trapped(5, 2000)});
  merged.Add(summary);
  EXPECT_EQ(merged.paths, 7);
  EXPECT_EQ(merged.trapped, 3);
  EXPECT_EQ(MeanPathLength(merged).mean, 4.0);
}

// With no path reaching a wall the means are undefined; the share is
// undefined only without any path.
TEST(RunSummary, GivesTheTrappedShareOfAllPaths) {
  const struct {
    const char* what;
    std::vector<PathRecord> records;
    double share;  // NaN: undefined
    bool anyMean;
  } cases[] = {
      {"no paths", {}, std::nan(""), false},
      {"all trapped", {Trapped(9, 50), Trapped(4, 50)}, 1.0, false},
      {"none trapped", {Path(9, 3)}, 0.0, true},
      {"one in four", {Path(9, 3), Trapped(4, 50), Path(1, 0), Path(2, 1)}, 0.25, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunSummary summary = SummaryOf(c.records);
    if (std::isnan(c.share)) {
      EXPECT_TRUE(std::isnan(TrappedShare(summary)));
    } else {
      EXPECT_EQ(TrappedShare(summary), c.share);
    }
    EXPECT_EQ(!std::isnan(MeanPathLength(summary).mean), c.anyMean);
    EXPECT_EQ(!std::isnan(MeanScatterings(summary).mean), c.anyMean);
    EXPECT_EQ(!std::isnan(MeanFreePath(summary).mean), c.anyMean);
  }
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
