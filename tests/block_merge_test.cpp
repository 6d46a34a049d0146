// Blocks that arrive out of order, merged as one run of the same paths.
#include "mpi/block_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <atomic>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "batch/csv_output.h"
#include "batch/summary_output.h"
#include "mpi/block_trace.h"
#include "simulation/parameters.h"
#include "simulation/precision_target.h"
#include "simulation/simulation_error.h"
#include "tests/first_difference.h"

namespace photonsim::mpi {
namespace {

struct Merged {
  std::string rows;
  std::string summary;
  std::optional<std::string> failure;
  RunEnd end = RunEnd::AllTraced;
};

constexpr std::int64_t NoWriteFails = -1;

RunOptions OneThread(std::int64_t first, std::int64_t count) {
  RunOptions run;
  run.first = first;
  run.count = count;
  run.threads = 1;
  return run;
}

// A path's rows and exits as text; the write of path `failAt` fails, as on a full disk.
struct Rows {
  std::ostringstream text;
  std::int64_t failAt = NoWriteFails;
  void Write(const PathRecord& record) {
    if (record.path == failAt) throw SimulationError("cannot write 'rows'");
    batch::WritePerPathRow(text, record);
    batch::WriteExitRows(text, record);
  }
};

// The reference: one RunPaths over the whole run, as photonsim-batch does it.
Merged WholeRun(const Parameters& parameters, const RunOptions& run, std::int64_t failAt = NoWriteFails) {
  Rows rows{{}, failAt};
  RunSummary summary;
  Merged merged;
  try {
    merged.end = RunPaths(parameters, run, summary, [&](const PathRecord& record) {
      try {
        rows.Write(record);
        return true;
      } catch (const SimulationError& error) {
        merged.failure = error.what();
        return false;
      }
    });
  } catch (const PathError& error) {
    merged.failure = "path " + std::to_string(error.path()) + ": " + error.what();
  }
  std::ostringstream text;
  batch::WriteSummary(text, summary);
  merged.rows = rows.text.str();
  merged.summary = text.str();
  return merged;
}

// Each block traced alone and sent through Pack and Unpack, taken in `order`.
Merged MergedBlocks(const Parameters& parameters, const RunOptions& run, const std::vector<std::int64_t>& order,
                    std::int64_t failAt = NoWriteFails, std::vector<std::size_t>* waiting = nullptr) {
  Rows rows{{}, failAt};
  batch::ProgressLine progress(run.count, run.until);
  BlockMerge merge(PlanOf(run), run.until, [&rows](const PathRecord& record) { rows.Write(record); }, progress);
  for (const std::int64_t block : order) {
    merge.Take(Unpack(Pack(TraceBlock(parameters, run, block, true, [] { return true; }).value())));
    if (waiting) waiting->push_back(merge.Waiting());
  }
  EXPECT_TRUE(merge.Done());
  std::ostringstream text;
  batch::WriteSummary(text, merge.Summary());
  return {rows.text.str(), text.str(), merge.Failure(), merge.End()};
}

void ExpectSameRun(const Merged& merged, const Merged& whole) {
  EXPECT_EQ(FirstDifference(merged.rows, whole.rows), "");
  EXPECT_EQ(FirstDifference(merged.summary, whole.summary), "");
  EXPECT_EQ(merged.failure, whole.failure);
  EXPECT_EQ(merged.end, whole.end);
}

TEST(BlockMerge, BlocksTakenInAnyOrderGiveTheWholeRunsRowsAndSummary) {
  const Parameters parameters =
      ConvertParameters({.scatterers = "600", .radius = "3", .lx = "60", .ly = "90", .l = "50"}, '.');
  // Four blocks and a short last one, from a first path inside a block's length.
  const RunOptions run = OneThread(700, 4 * PathsPerThreadAndBlock + 300);
  ASSERT_EQ(PlanOf(run).Blocks(), 5);
  const Merged whole = WholeRun(parameters, run);
  std::vector<std::size_t> waiting;
  const Merged merged = MergedBlocks(parameters, run, {3, 1, 4, 0, 2}, NoWriteFails, &waiting);
  EXPECT_EQ(FirstDifference(merged.rows, whole.rows), "");
  EXPECT_EQ(FirstDifference(merged.summary, whole.summary), "");
  EXPECT_FALSE(merged.failure);
  // Only the blocks that came before their turn are held.
  EXPECT_EQ(waiting, (std::vector<std::size_t>{1, 2, 3, 2, 0}));
}

const ParameterTexts Sparse = {.scatterers = "600", .radius = "3", .lx = "60", .ly = "90", .l = "50"};

// Two threads: blocks of 2048 paths. From path 300, length:1.5% is first met
// at the check after 3072 paths, inside block 1, which must end there.
TEST(BlockMerge, PrecisionTargetsEndTheMergeAtTheWholeRunsCheck) {
  const Parameters parameters = ConvertParameters(Sparse, '.');
  RunOptions run = OneThread(300, 10 * 2 * PathsPerThreadAndBlock);
  run.threads = 2;
  run.until = {ParsePrecisionTarget("length:1.5%")};
  const Merged whole = WholeRun(parameters, run);
  ASSERT_EQ(whole.end, RunEnd::PrecisionReached);
  ASSERT_EQ(whole.summary.find("paths: 3072\n"), 0u) << whole.summary;
  for (const std::vector<std::int64_t>& order : {std::vector<std::int64_t>{0, 1}, {3, 2, 1, 0}, {1, 4, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(order));
    ExpectSameRun(MergedBlocks(parameters, run, order), whole);
  }
}

// A failed write ends the run at its path, counted, as photonsim-batch's
// does; with and without targets, which count the paths one by one.
TEST(BlockMerge, AFailedWriteEndsTheMergeAtItsPath) {
  const Parameters parameters = ConvertParameters(Sparse, '.');
  for (const char* target : {"", "length:0.01%"}) {
    SCOPED_TRACE(target);
    RunOptions run = OneThread(300, 4 * PathsPerThreadAndBlock);
    if (*target) run.until = {ParsePrecisionTarget(target)};
    const std::int64_t failAt = 300 + PathsPerThreadAndBlock + 517;
    const Merged whole = WholeRun(parameters, run, failAt);
    ASSERT_EQ(whole.end, RunEnd::ConsumerDeclined);
    ASSERT_EQ(whole.summary.find("paths: 1542\n"), 0u) << whole.summary;
    ExpectSameRun(MergedBlocks(parameters, run, {2, 1, 0}, failAt), whole);
  }
}

// Overlapping spheres: some 4 % of the paths reach 2000 scatterings, and
// path 4 is caught for good (still trapped after 2·10^7).
const ParameterTexts Dense = {.scatterers = "5000", .radius = "2.5", .lx = "40", .ly = "40", .l = "40"};
constexpr std::int64_t EndlessPath = 4;
// Three point scatterers and a direction a little longer than 1: path 2963 fails.
const ParameterTexts ThreePoints = {.scatterers = "3", .radius = "0", .zd = "1.0001"};

TEST(BlockMerge, TrappedPathsTravelInTheBlocksAsInTheWholeRun) {
  const Parameters parameters = ConvertParameters(Dense, '.');
  RunOptions run = OneThread(300, 3 * PathsPerThreadAndBlock);
  run.maxScatterings = 2000;
  const Merged whole = WholeRun(parameters, run);
  ASSERT_NE(whole.rows.find(",trapped,"), std::string::npos);
  const Merged merged = MergedBlocks(parameters, run, {2, 0, 1});
  EXPECT_EQ(FirstDifference(merged.rows, whole.rows), "");
  EXPECT_EQ(FirstDifference(merged.summary, whole.summary), "");
}

// Every exit of a path travels with its record: mirror side walls give many.
TEST(BlockMerge, ExitsTravelWithTheirPathsAsInTheWholeRun) {
  const Parameters parameters = ConvertParameters(
      {.scatterers = "300", .lx = "15", .ly = "15", .l = "80", .wallReflection = "1", .outputReflection = "0.5"},
      '.');
  const RunOptions run = OneThread(40, 2 * PathsPerThreadAndBlock + 17);
  const Merged whole = WholeRun(parameters, run);
  ASSERT_GT(std::count(whole.rows.begin(), whole.rows.end(), '\n'), 2 * run.count) << "more exits than paths";
  const Merged merged = MergedBlocks(parameters, run, {2, 1, 0});
  EXPECT_EQ(FirstDifference(merged.rows, whole.rows), "");
  EXPECT_EQ(FirstDifference(merged.summary, whole.summary), "");
}

// Path 2963 fails in block 2; the blocks after it must leave no trace.
TEST(BlockMerge, EndsAtTheFirstFailingPathWhicheverBlocksCameFirst) {
  const Parameters parameters = ConvertParameters(ThreePoints, '.');
  const RunOptions run = OneThread(0, 5 * PathsPerThreadAndBlock);
  const Merged whole = WholeRun(parameters, run);
  ASSERT_TRUE(whole.failure);
  for (const std::vector<std::int64_t>& order :
       {std::vector<std::int64_t>{0, 1, 2}, {4, 3, 2, 1, 0}, {2, 4, 0, 3, 1}}) {
    SCOPED_TRACE(::testing::PrintToString(order));
    const Merged merged = MergedBlocks(parameters, run, order);
    EXPECT_EQ(FirstDifference(merged.rows, whole.rows), "");
    EXPECT_EQ(FirstDifference(merged.summary, whole.summary), "");
    EXPECT_EQ(merged.failure, whole.failure);
  }
}

// The checks are rank 0's, on the whole run's summary: a target that a
// block's own first paths meet must not end the block there.
TEST(BlockTrace, TracesEveryPathOfItsBlockWhateverThePrecisionTargets) {
  const Parameters parameters = ConvertParameters(Sparse, '.');
  RunOptions run = OneThread(0, 4 * 2 * PathsPerThreadAndBlock);
  run.threads = 2;
  run.until = {ParsePrecisionTarget("length:100%")};
  for (const std::int64_t block : {0, 2}) {
    const std::optional<BlockResult> result = TraceBlock(parameters, run, block, true, [] { return true; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary.paths, 2 * PathsPerThreadAndBlock);
    EXPECT_EQ(result->records.size(), 2 * PathsPerThreadAndBlock);
  }
}

// As between two ranks: one traces a block with a failing path while the
// other is inside an endless path, where its poll, on the caller's thread,
// sees the failure and ends the block.
TEST(BlockTrace, APollThatGivesUpEndsTheBlockInsideAnEndlessPath) {
  const Parameters dense = ConvertParameters(Dense, '.');
  const Parameters threePoints = ConvertParameters(ThreePoints, '.');
  const RunOptions failingRun = OneThread(2900, PathsPerThreadAndBlock);
  const Merged whole = WholeRun(threePoints, failingRun);
  ASSERT_TRUE(whole.failure);
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    RunOptions endlessRun = OneThread(EndlessPath, PathsPerThreadAndBlock * threads);
    endlessRun.threads = threads;
    endlessRun.maxScatterings = 2000000000;
    std::atomic<bool> failed{false};
    std::future<std::optional<BlockResult>> failing = std::async(std::launch::async, [&] {
      std::optional<BlockResult> result = TraceBlock(threePoints, failingRun, 0, false, [] { return true; });
      failed.store(true);
      return result;
    });
    const std::thread::id caller = std::this_thread::get_id();
    bool polledElsewhere = false;
    // A stop never seen would trace the endless path for ever: the alarm ends
    // the test instead.
    alarm(120);
    const std::optional<BlockResult> endless = TraceBlock(dense, endlessRun, 0, false, [&] {
      polledElsewhere = polledElsewhere || std::this_thread::get_id() != caller;
      return !failed.load();
    });
    alarm(0);
    EXPECT_FALSE(endless);
    EXPECT_FALSE(polledElsewhere) << "MPI is called from the polls: they stay on the caller's thread";
    const std::optional<BlockResult> failure = failing.get();
    ASSERT_TRUE(failure && failure->failure);
    EXPECT_EQ("path " + std::to_string(failure->failure->path) + ": " + failure->failure->message, whole.failure);
  }
}

}  // namespace
}  // namespace photonsim::mpi
