#include "simulation/run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "simulation/state/set_up.h"

namespace photonsim {
namespace {

// Paths a thread traces in one batch before the batch is handed on.
constexpr std::int64_t PathsPerThreadAndBatch = 256;

bool SameRecord(const PathRecord& a, const PathRecord& b) {
  return a.path == b.path && a.length == b.length && a.scatterings == b.scatterings && a.end == b.end &&
         a.direction == b.direction && a.histogramBin == b.histogramBin &&
         a.marks.outputSurface == b.marks.outputSurface && a.marks.incidentSurface == b.marks.incidentSurface &&
         a.marks.wallX0 == b.marks.wallX0 && a.marks.wallXL == b.marks.wallXL && a.marks.wallY0 == b.marks.wallY0 &&
         a.marks.wallYL == b.marks.wallYL && a.outcome == b.outcome;
}

RunOptions Slice(std::int64_t first, std::int64_t count, int threads, SearchMethod search = SearchMethod::Grid) {
  RunOptions run;
  run.first = first;
  run.count = count;
  run.threads = threads;
  run.search = search;
  return run;
}

std::vector<PathRecord> Records(const Parameters& parameters, const RunOptions& paths, RunSummary& summary) {
  std::vector<PathRecord> records;
  RunPaths(parameters, paths, summary, [&records](const PathRecord& record) {
    records.push_back(record);
    return true;
  });
  return records;
}

// More paths than one batch of the threads, and a slice that starts inside it.
TEST(RunPaths, HandsOnEveryPathInOrderAsATracerAloneTracesIt) {
  const Parameters parameters{.scatterers = 600, .radius = 3, .cavity = {60, 90, 50}, .direction = {0, 0, 1}};
  PathTracer alone(parameters, SearchMethod::BruteForce);
  for (const RunOptions& paths : {Slice(0, 1100, 1), Slice(700, 600, 3), Slice(5, 40, 2, SearchMethod::BruteForce)}) {
    SCOPED_TRACE(paths.first);
    RunSummary summary;
    const std::vector<PathRecord> records = Records(parameters, paths, summary);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(paths.count));
    ASSERT_EQ(summary.paths, paths.count);
    double histogramTotal = 0;
    for (const double count : summary.histogram.Values()) histogramTotal += count;
    EXPECT_EQ(histogramTotal + static_cast<double>(summary.unbinned), static_cast<double>(paths.count));
    for (std::int64_t i = 0; i < paths.count; i += 37) {
      ASSERT_TRUE(SameRecord(records[static_cast<std::size_t>(i)], alone.Trace(paths.first + i))) << i;
    }
  }
}

TEST(RunPaths, StopsAfterThePathItsConsumerDeclines) {
  RunSummary summary;
  std::int64_t last = -1;
  RunPaths(ConvertParameters(ParameterTexts{}), Slice(10, 2000, 2), summary, [&last](const PathRecord& r) {
    last = r.path;
    return r.path < 15;
  });
  EXPECT_EQ(last, 15);
  EXPECT_EQ(summary.paths, 6);
}

// Radius 0 with a direction a little longer than 1: paths 0 and 1 run
// straight through, path 2 grazes a scatterer and divides by zero.
TEST(RunPaths, EndsAtTheFirstFailingPathWithItsNumberAndMessage) {
  const Parameters parameters{.scatterers = 4000, .radius = 0, .cavity = {100, 100, 100}, .direction = {0, 0, 1.0001}};
  for (const int threads : {1, 2}) {
    RunSummary summary;
    std::vector<std::int64_t> handed;
    try {
      RunPaths(parameters, Slice(0, 100, threads), summary, [&handed](const PathRecord& r) {
        handed.push_back(r.path);
        return true;
      });
      ADD_FAILURE() << "no path failed";
    } catch (const PathError& error) {
      EXPECT_EQ(error.path(), 2);
      EXPECT_STREQ(error.what(), "Floating point division by zero");
    }
    EXPECT_EQ(handed, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(summary.paths, 2);
  }
}

// From any position of the generator, path k is the (k+1)-th Initial the
// window does from there.
TEST(RunPaths, StartsItsMediaWhereTheGeneratorStands) {
  const ParameterTexts texts{.scatterers = "700", .lx = "80", .ly = "120"};
  SimulationState window;
  window.RandomSeed = 987654321u;
  RunOptions run = Slice(0, 3, 2);
  run.media.origin = RandomSource(window.RandomSeed);
  RunSummary summary;
  const std::vector<PathRecord> records = Records(ConvertParameters(texts), run, summary);
  ASSERT_EQ(records.size(), 3u);
  for (const PathRecord& record : records) {
    SetUpMedium(window, texts);
    window.PathDone = false;
    while (PhotonStep(window).kind != StepKind::WallReached) {
    }
    EXPECT_EQ(record.length, window.PathLength) << record.path;
    EXPECT_EQ(record.scatterings, window.ScatterCount);
    EXPECT_TRUE(record.end == PhotonOf(window).position);
  }
}

TEST(RunPaths, TracesNothingOnceStopped) {
  const std::atomic<bool> stop{true};
  RunOptions run = Slice(0, 1000, 2);
  run.stop = &stop;
  RunSummary summary;
  EXPECT_TRUE(Records(ConvertParameters(ParameterTexts{}), run, summary).empty());
  EXPECT_EQ(summary.paths, 0);
}

// The paths traced before the consumer set the stop are handed on; no path
// of the next batch is, on any number of threads.
// While the first thread hands a batch on, the others trace the next: a stop
// then ends the run after the batch and the paths of the next one already
// traced, in path order. With one thread, after the batch itself.
TEST(RunPaths, AStopSetWhileTheFirstBatchIsHandedOnEndsTheRunWithThePathsTracedBeforeIt) {
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    const std::int64_t first = 30;
    const std::int64_t batch = PathsPerThreadAndBatch * threads;
    std::atomic<bool> stop{false};
    RunOptions run = Slice(first, 3 * batch, threads);
    run.stop = &stop;
    RunSummary summary;
    std::vector<std::int64_t> handed;
    const RunEnd end = RunPaths(ConvertParameters(ParameterTexts{}), run, summary, [&](const PathRecord& r) {
      handed.push_back(r.path);
      if (r.path == first + batch - 1) stop = true;
      return true;
    });
    EXPECT_EQ(end, RunEnd::Stopped);
    ASSERT_GE(handed.size(), static_cast<std::size_t>(batch));
    ASSERT_LE(handed.size(), static_cast<std::size_t>(threads == 1 ? batch : 2 * batch));
    for (std::size_t i = 0; i < handed.size(); ++i) ASSERT_EQ(handed[i], first + static_cast<std::int64_t>(i));
    EXPECT_EQ(summary.paths, static_cast<std::int64_t>(handed.size()));
  }
}

// Below the localization transition (the defaults) every path reaches a wall
// long before the limit: the records are those of a run whose limit is out
// of reach, even with the limit just above the longest path. At the longest
// path's own count, the paths of that count alone are trapped.
TEST(RunPaths, LeavesEveryPathThatReachesAWallBelowTheLimitAsItIs) {
  const Parameters parameters = ConvertParameters(ParameterTexts{});
  RunOptions outOfReach = Slice(0, 600, 2);
  outOfReach.maxScatterings = std::numeric_limits<std::int32_t>::max();
  RunSummary reference;
  const std::vector<PathRecord> expected = Records(parameters, outOfReach, reference);
  ASSERT_EQ(expected.size(), 600u);
  const auto longest = std::max_element(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
                         return a.scatterings < b.scatterings;
                       })->scatterings;
  ASSERT_GT(longest, 10);

  for (const std::int32_t limit : {DefaultMaxScatterings, longest + 1, longest}) {
    SCOPED_TRACE(limit);
    RunOptions limited = outOfReach;
    limited.maxScatterings = limit;
    RunSummary summary;
    const std::vector<PathRecord> records = Records(parameters, limited, summary);
    ASSERT_EQ(records.size(), expected.size());
    std::int64_t trapped = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
      const bool reachesLimit = expected[k].scatterings >= limit;
      if (reachesLimit) {
        ++trapped;
        EXPECT_EQ(records[k].outcome, PathOutcome::Trapped) << k;
        EXPECT_EQ(records[k].scatterings, limit) << k;
      } else {
        EXPECT_TRUE(SameRecord(records[k], expected[k])) << k;
      }
    }
    EXPECT_EQ(trapped > 0, limit == longest);
    EXPECT_EQ(summary.trapped, trapped);
  }
}

// Path k's Philox medium depends on nothing but the seed and k: the same
// records from a tracer alone, a slice, or a full run on any number of threads.
TEST(RunPaths, GivesAPhiloxPathTheSameWhereverItIsTraced) {
  const Parameters parameters{.scatterers = 900, .radius = 3, .cavity = {60, 90, 50}, .direction = {0.2, 0, 1}};
  const auto philox = [](RunOptions run) {
    run.media.generator = Generator::Philox;
    run.media.seed = 0xfeedface12345678;
    return run;
  };
  RunSummary full, slice;
  const std::vector<PathRecord> all = Records(parameters, philox(Slice(0, 700, 1)), full);
  const std::vector<PathRecord> threaded = Records(parameters, philox(Slice(0, 700, 3)), full);
  const std::vector<PathRecord> part = Records(parameters, philox(Slice(555, 40, 2)), slice);
  ASSERT_EQ(all.size(), 700u);
  ASSERT_EQ(threaded.size(), 700u);
  ASSERT_EQ(part.size(), 40u);
  PathTracer alone(parameters, SearchMethod::BruteForce, philox({}).media);
  for (std::size_t k = 0; k < all.size(); ++k) EXPECT_TRUE(SameRecord(threaded[k], all[k])) << k;
  for (const PathRecord& record : part) {
    EXPECT_TRUE(SameRecord(record, all[static_cast<std::size_t>(record.path)])) << record.path;
    EXPECT_TRUE(SameRecord(alone.Trace(record.path), record)) << record.path;
  }
  RunSummary lcg;
  const std::vector<PathRecord> fromLcg = Records(parameters, Slice(0, 1, 1), lcg);
  EXPECT_NE(fromLcg[0].length, all[0].length);
}

}  // namespace
}  // namespace photonsim
