/*
 * Tests that ParsePrecisionTarget reads texts of the form "mean:error", where a trailing % makes
 * the error relative, and that it refuses malformed texts with a message quoting them. It then
 * tests that RunPaths, given run.until targets, stops at the first whole multiple of
 * PathsBetweenPrecisionChecks paths at which every target holds, for one thread and for several.
 * The expected stop comes from a plain run of the same medium: the relative standard error of its
 * path lengths is recomputed at each check, so the test relies on a run's first paths being the
 * same ones whatever the thread count.
 */
#include "simulation/run/precision_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulation/run/run.h"

namespace photonsim {
namespace {

// A trailing % divides the number by 100 and sets relative, so "0.1%" gives 0.001. A bare number
// is an absolute error, and text keeps the input verbatim.
TEST(PrecisionTarget, ReadsAMeanAndAnAbsoluteOrRelativeError) {
  struct Case {
    const char* text;
    EstimatedMean mean;
    double error;
    bool relative;
  };
  const Case cases[] = {
      {"length:0.1%", EstimatedMean::Length, 0.001, true},
      {"transmitted:0.001", EstimatedMean::Transmitted, 0.001, false},
      {"free-path:2.5%", EstimatedMean::FreePath, 0.025, true},
      {"scatterings:1e-3", EstimatedMean::Scatterings, 0.001, false},
      {"reflected:5%", EstimatedMean::Reflected, 0.05, true},
      {"lost:0.25", EstimatedMean::Lost, 0.25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PrecisionTarget target = ParsePrecisionTarget(c.text);
    EXPECT_EQ(target.mean, c.mean);
    EXPECT_DOUBLE_EQ(target.standardError, c.error);
    EXPECT_EQ(target.relative, c.relative);
    EXPECT_EQ(target.text, c.text);
  }
}

// Each text must be refused: zero, negative, NaN or infinite errors, an unknown or upper-case mean
// name, a doubled %, a space, a hex float, a missing part, or nothing at all. The error must quote
// the text.
TEST(PrecisionTarget, RefusesATextThatNamesNoMeanOrNoPositiveErrorQuotingIt) {
  for (const char* text : {"length", "length:", "length:0", "length:-1%", "length:nan", "length:inf", "weight:1%",
                           "length:1%%", ":1", "length:1 %", "LENGTH:1%", "length:0x1p-3", ""}) {
    SCOPED_TRACE(text);
    try {
      ParsePrecisionTarget(text);
      ADD_FAILURE() << "taken";
    } catch (const SimulationError& error) {
      EXPECT_NE(std::string(error.what()).find("'" + std::string(text) + "' is not a precision target"),
                std::string::npos)
          << error.what();
    }
  }
}

// A medium whose paths are quick and vary.
const Parameters Medium{.scatterers = 300, .radius = 3, .cavity = {40, 40, 40}, .direction = {0, 0, 1}};

std::vector<double> Lengths(std::int64_t count) {
  RunOptions run;
  run.count = count;
  std::vector<double> lengths;
  RunSummary summary;
  RunPaths(Medium, run, summary, [&lengths](const PathRecord& record) {
    lengths.push_back(record.length);
    return true;
  });
  return lengths;
}

// The relative standard error of the mean of the first n lengths, in long
// double apart from the engine's exact sums.
double RelativeError(const std::vector<double>& lengths, std::size_t n) {
  // The sum and the sum of squares are kept in long double. The sample variance is (Σx² −
  // Σx·mean)/(n − 1). For lengths 1 and 3: sum 4, squares 10, mean 2, variance 2, and the error is
  // √(2/2)/2 = 0.5.
  long double sum = 0, squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += lengths[i];
    squares += static_cast<long double>(lengths[i]) * lengths[i];
  }
  const long double mean = sum / n;
  const long double variance = (squares - sum * mean) / (n - 1);
  return static_cast<double>(std::sqrt(variance / n) / mean);
}

// The records count is what the callback saw and paths is what the summary reports, so the two can
// be compared against one expected stop.
struct UntilRun {
  RunEnd end;
  std::int64_t paths;
  std::size_t records;
};

UntilRun RunUntil(const std::vector<std::string>& targets, std::int64_t count, int threads) {
  RunOptions run;
  run.count = count;
  run.threads = threads;
  // Every text is parsed before the run, so a bad target throws before any path is traced.
  for (const std::string& text : targets) run.until.push_back(ParsePrecisionTarget(text));
  RunSummary summary;
  std::size_t records = 0;
  const RunEnd end = RunPaths(Medium, run, summary, [&records](const PathRecord&) {
    ++records;
    return true;
  });
  return {end, summary.paths, records};
}

TEST(RunPathsUntil, StopsAtTheFirstCheckWhereTheErrorIsReachedForAnyThreads) {
  constexpr std::size_t Checks = 8;
  const std::vector<double> lengths = Lengths(Checks * PathsBetweenPrecisionChecks);
  std::vector<double> errors;
  for (std::size_t check = 1; check <= Checks; ++check) {
    errors.push_back(RelativeError(lengths, check * PathsBetweenPrecisionChecks));
  }
  // A target between the errors at the third and the fourth check, far from
  // every check's error, so that rounding cannot move the stop.
  const double target = std::sqrt(errors[2] * errors[3]);
  std::size_t expected = 0;
  for (std::size_t check = 0; check < Checks; ++check) {
    // No check's error may lie within 1e-6 of the target relatively. Printing the target as a
    // percentage and parsing it back can move it by a rounding step, and this margin keeps that
    // from changing which check is first.
    ASSERT_GT(std::fabs(errors[check] - target), 1e-6 * target) << check;
    if (expected == 0 && errors[check] <= target) expected = (check + 1) * PathsBetweenPrecisionChecks;
  }
  ASSERT_NE(expected, 0u);
  char text[64];
  // %.17g prints enough digits for the double to survive being printed, and the % suffix makes the
  // target relative again.
  std::snprintf(text, sizeof text, "length:%.17g%%", target * 100);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    // A count of 100000 lies far above Checks intervals, so only reaching the target can end this
    // run early.
    const UntilRun run = RunUntil({text}, 100000, threads);
    EXPECT_EQ(run.end, RunEnd::PrecisionReached);
    EXPECT_EQ(run.paths, static_cast<std::int64_t>(expected));
    EXPECT_EQ(run.records, expected);
  }
}

TEST(RunPathsUntil, ChecksOnlyAtWholeIntervalsAndStopsAtTheMostPathsWhenNeverMet) {
  struct Case {
    std::vector<std::string> targets;
    std::int64_t count;
    RunEnd end;
    std::int64_t paths;
  };
  const Case cases[] = {
      // Met after a few paths already, but first checked after one interval.
      {{"length:100%"}, 5000, RunEnd::PrecisionReached, PathsBetweenPrecisionChecks},
      {{"length:0.0001%"}, 3000, RunEnd::AllTraced, 3000},
      // Every target must hold.
      {{"length:100%", "scatterings:1e-9"}, 2500, RunEnd::AllTraced, 2500},
      // Fewer paths than one interval: never checked.
      {{"length:100%"}, 1000, RunEnd::AllTraced, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targets.back());
    const UntilRun run = RunUntil(c.targets, c.count, 2);
    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(run.paths, c.paths);
  }
}

}  // namespace
}  // namespace photonsim
