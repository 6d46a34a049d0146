// Blocks that arrive out of order, merged as one run of the same paths.
#include "mpi/block_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include "mpi/block_trace.h"
#include "runner/csv_output.h"
#include "runner/summary_output.h"
#include "simulation/numbers/packed_bytes.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/precision_target.h"
#include "tests/deadline.h"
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
  BlockMerge merge(
      PlanOf(run), run.until, [&rows](const PathRecord& record) { rows.Write(record); }, progress);
  for (const std::int64_t block : order) {
    BlockResult result = Unpack(Pack(TraceBlock(parameters, run, block, true, [] { return true; }).value()));
    {
      const Deadline merged(BuildSeconds(10), "the merge of block " + std::to_string(block));
      merge.Take(std::move(result));
    }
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
      {.scatterers = "300", .lx = "15", .ly = "15", .l = "80", .wallReflection = "1", .outputReflection = "0.5"}, '.');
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

// A block of ThreePoints' paths from `first`, on one thread: path 2963 fails.
BlockResult FailingBlock(std::int64_t first, std::int64_t paths) {
  return TraceBlock(ConvertParameters(ThreePoints, '.'), OneThread(first, paths), 0, true, [] { return true; }).value();
}

void ExpectSameResult(const BlockResult& unpacked, const BlockResult& sent) {
  EXPECT_EQ(unpacked.block, sent.block);
  EXPECT_EQ(unpacked.summary.Bytes(), sent.summary.Bytes());
  ASSERT_EQ(unpacked.records.size(), sent.records.size());
  for (std::size_t record = 0; record < sent.records.size(); ++record) {
    std::ostringstream got, expected;
    batch::WritePerPathRow(got, unpacked.records[record]);
    batch::WriteExitRows(got, unpacked.records[record]);
    batch::WritePerPathRow(expected, sent.records[record]);
    batch::WriteExitRows(expected, sent.records[record]);
    EXPECT_EQ(got.str(), expected.str());
  }
  ASSERT_EQ(unpacked.failure.has_value(), sent.failure.has_value());
  if (sent.failure) {
    EXPECT_EQ(unpacked.failure->path, sent.failure->path);
    EXPECT_EQ(unpacked.failure->message, sent.failure->message);
  }
}

TEST(BlockResult, UnpacksAsItWasPackedEmptyOrNot) {
  const struct {
    const char* what;
    BlockResult result;
  } cases[] = {
      {"no path, none traced", {}},
      {"its first path fails", FailingBlock(2963, 4)},
      {"three paths and a failing one", FailingBlock(2960, 5)},
  };
  ASSERT_EQ(cases[1].result.summary.Paths(), 0);
  ASSERT_TRUE(cases[1].result.failure);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameResult(Unpack(Pack(c.result)), c.result);
  }
}

// Each a copy of its own size, so that a read past its end is one past its
// buffer's, which the sanitizer build sees.
TEST(BlockResult, RefusesAMessageCutShortAnywhereOrGoingOnPastIt) {
  const std::vector<std::byte> whole = Pack(FailingBlock(2960, 5));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const std::vector<std::byte> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(Unpack(cut), MalformedPacking);
  }
  std::vector<std::byte> longer = whole;
  longer.push_back(std::byte{0});
  EXPECT_THROW(Unpack(longer), MalformedPacking);
}

// The message leads with the block, its records, the failing path and the
// message's length; each record's figures with its count of exits.
TEST(BlockResult, RefusesCountsThatDoNotFitTheMessage) {
  const BlockResult result = FailingBlock(2960, 5);
  ASSERT_TRUE(result.failure);
  ASSERT_FALSE(result.records.empty());
  const std::size_t firstExits = 4 * sizeof(std::int64_t) + result.summary.Bytes().size() + sizeof(PathFigures);
  const struct {
    const char* what;
    std::size_t at;
    std::int64_t value;
  } cases[] = {
      {"negative records", sizeof(std::int64_t), -1},
      {"more records than bytes", sizeof(std::int64_t), std::int64_t{1} << 60},
      {"a negative message length", 3 * sizeof(std::int64_t), -3},
      {"a message longer than the bytes", 3 * sizeof(std::int64_t), 1000000},
      {"negative exits", firstExits, -1},
      {"more exits than bytes", firstExits, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::byte> bytes = Pack(result);
    std::memcpy(bytes.data() + c.at, &c.value, sizeof c.value);
    EXPECT_THROW(Unpack(bytes), MalformedPacking);
  }
}

BlockResult Counted(std::int64_t block, std::int64_t paths) {
  RunSummary summary;
  summary.paths = paths;
  return {block, PackedSummary(summary), {}, {}};
}

TEST(BlockMerge, RefusesABlockThatCountsMorePathsThanItHas) {
  batch::ProgressLine progress(6);
  BlockMerge merge({0, 6, 4}, {}, {}, progress);
  EXPECT_THROW(merge.Take(Counted(0, 5)), MalformedPacking);
  EXPECT_THROW(merge.Take(Counted(1, 3)), MalformedPacking);  // the last block, of 2 paths
  merge.Take(Counted(1, 2));
  merge.Take(Counted(0, 4));
  EXPECT_TRUE(merge.Done());
  EXPECT_EQ(merge.Summary().paths, 6);
}

// A message that cannot be read ends the run at the last merged block, as
// a failing path does.
TEST(BlockMerge, AFailureEndsTheMergeAtTheLastMergedBlock) {
  batch::ProgressLine progress(12);
  BlockMerge merge({0, 12, 4}, {}, {}, progress);
  merge.Take(Counted(0, 4));
  merge.Take(Counted(2, 4));
  merge.Fail("rank 1 sent a result that cannot be read");
  merge.Take(Counted(1, 4));
  EXPECT_TRUE(merge.Done());
  EXPECT_EQ(merge.Waiting(), 0u);
  EXPECT_EQ(merge.Summary().paths, 4);
  EXPECT_EQ(merge.Failure(), "rank 1 sent a result that cannot be read");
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
    EXPECT_EQ(result->summary.Paths(), 2 * PathsPerThreadAndBlock);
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
    std::optional<BlockResult> endless;
    {
      // A stop never seen would trace the endless path for ever.
      const Deadline seen(BuildSeconds(10), "the block inside an endless path, its poll giving up,");
      endless = TraceBlock(dense, endlessRun, 0, false, [&] {
        polledElsewhere = polledElsewhere || std::this_thread::get_id() != caller;
        return !failed.load();
      });
    }
    EXPECT_FALSE(endless);
    EXPECT_FALSE(polledElsewhere) << "MPI is called from the polls: they stay on the caller's thread";
    const std::optional<BlockResult> failure = failing.get();
    ASSERT_TRUE(failure && failure->failure);
    EXPECT_EQ("path " + std::to_string(failure->failure->path) + ": " + failure->failure->message, whole.failure);
  }
}

}  // namespace
}  // namespace photonsim::mpi
