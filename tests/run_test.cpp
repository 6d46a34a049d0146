#include "simulation/run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "simulation/set_up.h"

namespace photonsim {
namespace {

bool SameRecord(const PathRecord& a, const PathRecord& b) {
  return a.path == b.path && a.length == b.length && a.scatterings == b.scatterings && a.end == b.end &&
         a.direction == b.direction && a.histogramBin == b.histogramBin &&
         a.marks.outputSurface == b.marks.outputSurface && a.marks.incidentSurface == b.marks.incidentSurface &&
         a.marks.wallX0 == b.marks.wallX0 && a.marks.wallXL == b.marks.wallXL && a.marks.wallY0 == b.marks.wallY0 &&
         a.marks.wallYL == b.marks.wallYL;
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
  for (const RunOptions paths : {Slice(0, 1100, 1), Slice(700, 600, 3), Slice(5, 40, 2, SearchMethod::BruteForce)}) {
    SCOPED_TRACE(paths.first);
    RunSummary summary;
    const std::vector<PathRecord> records = Records(parameters, paths, summary);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(paths.count));
    ASSERT_EQ(summary.paths, paths.count);
    double histogramTotal = 0;
    for (const double count : summary.histogram) histogramTotal += count;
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
  run.origin = RandomSource(window.RandomSeed);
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

}  // namespace
}  // namespace photonsim
