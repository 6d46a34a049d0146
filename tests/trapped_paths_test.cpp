// A medium past the localization transition of overlapping spheres: 5000 of
// radius 2.5 in a box of 40, where a photon can be caught among them for good.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <stop_token>
#include <thread>
#include <vector>

#include "simulation/path/photon_step.h"
#include "simulation/run/run.h"
#include "tests/deadline.h"

namespace photonsim {
namespace {

const Parameters Dense{.scatterers = 5000, .radius = 2.5, .cavity = {40, 40, 40}, .direction = {0, 0, 1}};
// A path still caught at the search limit is taken for trapped once it is
// still caught a hundred times as many scatterings later.
constexpr std::int32_t SearchLimit = 2000;
constexpr std::int32_t ConfirmingLimit = 200000;
constexpr std::int64_t SearchedPaths = 40;
// About three quarters of an hour of steps: a path of the dense medium that
// is caught never ends by itself within a test.
constexpr std::int32_t EndlessLimit = 2000000000;

// The first of the searched paths caught at both limits, or -1.
std::int64_t FirstTrappedPath() {
  PathTracer searching(Dense, SearchMethod::Grid, {}, SearchLimit);
  PathTracer confirming(Dense, SearchMethod::Grid, {}, ConfirmingLimit);
  for (std::int64_t path = 0; path < SearchedPaths; ++path) {
    if (searching.Trace(path).outcome == PathOutcome::Trapped && confirming.Trace(path).outcome == PathOutcome::Trapped)
      return path;
  }
  return -1;
}

// The path's photon stepped with the brute-force search until it ends at a
// wall or has scattered `scatterings` times.
Photon StepByHand(std::int64_t path, std::int32_t scatterings) {
  Medium medium;
  RandomSource random = RandomSource::AtPath(static_cast<std::uint64_t>(path), Dense.scatterers);
  PlaceMedium(medium, Dense, random);
  Photon photon = Photon::Entering(Dense.cavity, Dense.direction);
  FlightHistogram histogram{};
  while (!photon.done && photon.scatterings < scatterings) PhotonStep(medium.View(), photon, histogram);
  return photon;
}

bool AnyMark(const WallMarks& m) {
  return m.outputSurface || m.incidentSurface || m.wallX0 || m.wallXL || m.wallY0 || m.wallYL;
}

std::vector<PathRecord> Records(const RunOptions& paths, RunSummary& summary) {
  std::vector<PathRecord> records;
  RunPaths(Dense, paths, summary, [&records](const PathRecord& record) {
    records.push_back(record);
    return true;
  });
  return records;
}

RunOptions Limited(std::int64_t first, std::int64_t count, int threads, std::int32_t maxScatterings) {
  RunOptions run;
  run.first = first;
  run.count = count;
  run.threads = threads;
  run.maxScatterings = maxScatterings;
  return run;
}

TEST(TrappedPath, EndsWhereThePhotonStandsAtTheLimitWithNoMarksAndNoBin) {
  const std::int64_t path = FirstTrappedPath();
  ASSERT_GE(path, 0) << "no trapped path among the first " << SearchedPaths;
  const Photon byHand = StepByHand(path, SearchLimit);
  ASSERT_FALSE(byHand.done);
  ASSERT_EQ(byHand.scatterings, SearchLimit);
  for (const SearchMethod search : {SearchMethod::Grid, SearchMethod::BruteForce}) {
    SCOPED_TRACE(search == SearchMethod::Grid ? "grid" : "brute force");
    const PathRecord record = PathTracer(Dense, search, {}, SearchLimit).Trace(path);
    EXPECT_EQ(record.outcome, PathOutcome::Trapped);
    EXPECT_EQ(record.path, path);
    EXPECT_EQ(record.scatterings, SearchLimit);
    EXPECT_EQ(record.length, byHand.length);
    EXPECT_TRUE(record.end == byHand.position);
    EXPECT_TRUE(record.direction == byHand.direction);
    EXPECT_EQ(record.histogramBin, NoBin);
    EXPECT_FALSE(AnyMark(record.marks));
  }
}

// Every figure but the two counts of paths is that of the wall paths alone.
TEST(TrappedPath, CountsInNoFigureButTheCountsOfPaths) {
  RunSummary summary;
  const std::vector<PathRecord> records = Records(Limited(0, SearchedPaths, 2, SearchLimit), summary);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(SearchedPaths));
  RunSummary wallPaths;
  std::int64_t trapped = 0;
  for (const PathRecord& record : records) {
    if (record.outcome == PathOutcome::Wall) {
      EXPECT_LT(record.scatterings, SearchLimit) << record.path;
      wallPaths.Count(record);
    } else {
      EXPECT_EQ(record.scatterings, SearchLimit) << record.path;
      ++trapped;
    }
  }
  ASSERT_GT(trapped, 0);
  EXPECT_EQ(summary.paths, SearchedPaths);
  EXPECT_EQ(summary.trapped, trapped);
  EXPECT_EQ(PathsReachingWall(summary), SearchedPaths - trapped);
  EXPECT_EQ(TrappedShare(summary), static_cast<double>(trapped) / static_cast<double>(SearchedPaths));

  EXPECT_EQ(wallPaths.paths, PathsReachingWall(summary));
  EXPECT_EQ(summary.totalLength, wallPaths.totalLength);
  EXPECT_EQ(summary.totalSquaredLength, wallPaths.totalSquaredLength);
  EXPECT_EQ(summary.totalLengthTimesFlights, wallPaths.totalLengthTimesFlights);
  EXPECT_EQ(summary.totalScatterings, wallPaths.totalScatterings);
  EXPECT_EQ(summary.totalSquaredScatterings, wallPaths.totalSquaredScatterings);
  EXPECT_EQ(summary.endsOnWall, wallPaths.endsOnWall);
  EXPECT_EQ(summary.endsOnNoWall, wallPaths.endsOnNoWall);
  EXPECT_EQ(summary.unbinned, wallPaths.unbinned);
  EXPECT_EQ(summary.histogram, wallPaths.histogram);
  const auto same = [](const Estimate& a, const Estimate& b) {
    return a.mean == b.mean && a.standardError == b.standardError;
  };
  EXPECT_TRUE(same(MeanPathLength(summary), MeanPathLength(wallPaths)));
  EXPECT_TRUE(same(MeanScatterings(summary), MeanScatterings(wallPaths)));
  EXPECT_TRUE(same(MeanFreePath(summary), MeanFreePath(wallPaths)));

  // Split where a trapped path falls on either side.
  RunSummary parts;
  for (const auto& [first, count] : {std::pair<std::int64_t, std::int64_t>{13, SearchedPaths - 13}, {0, 13}}) {
    RunSummary part;
    RunPaths(Dense, Limited(first, count, 1, SearchLimit), part, nullptr);
    parts.Add(part);
  }
  EXPECT_EQ(parts.paths, summary.paths);
  EXPECT_EQ(parts.trapped, summary.trapped);
  EXPECT_EQ(parts.totalLength, summary.totalLength);
}

TEST(TrappedPath, ATraceThatSeesTheStopThrowsTraceStopped) {
  const std::int64_t path = FirstTrappedPath();
  ASSERT_GE(path, 0);
  const std::atomic<bool> stop{true};
  PathTracer tracer(Dense, SearchMethod::Grid, {}, EndlessLimit);
  const Deadline seen(BuildSeconds(10), "a trace inside an endless path, with the stop set,");
  EXPECT_THROW(tracer.Trace(path, &stop), TraceStopped);
}

std::chrono::nanoseconds CpuTime(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The stop comes once the tracing thread has worked far longer than the
// paths before the trapped one take: it is then inside the trapped path,
// however the threads are scheduled.
TEST(TrappedPath, AStopEndsARunInsideAPathThatWouldNotEndCountingThePathsBeforeIt) {
  const std::int64_t path = FirstTrappedPath();
  ASSERT_GE(path, 0);
  clockid_t tracingThread{};
  ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &tracingThread), 0);
  const std::chrono::nanoseconds stopAt = CpuTime(tracingThread) + std::chrono::milliseconds(100);
  std::atomic<bool> stop{false};
  RunOptions run = Limited(0, path + 10, 1, EndlessLimit);
  run.stop = &stop;
  // Ends its wait when the test does, should the run have returned first.
  const std::jthread stopping([&](const std::stop_token& testEnded) {
    while (!testEnded.stop_requested() && CpuTime(tracingThread) < stopAt)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
  });
  RunSummary summary;
  std::vector<PathRecord> records;
  {
    const Deadline seen(BuildSeconds(10), "a run stopped inside an endless path");
    records = Records(run, summary);
  }
  ASSERT_TRUE(stop);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(path));
  for (std::int64_t k = 0; k < path; ++k) EXPECT_EQ(records[static_cast<std::size_t>(k)].path, k);
  EXPECT_EQ(summary.paths, path);
  EXPECT_EQ(summary.trapped, 0);
}

}  // namespace
}  // namespace photonsim
