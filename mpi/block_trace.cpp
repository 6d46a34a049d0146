#include "mpi/block_trace.h"

#include <atomic>
#include <chrono>
#include <future>

namespace photonsim::mpi {
namespace {

// Each poll wakes the rank's first thread, some 17 µs of a core: every
// 500 µs costs 1.5 % of a core, yet rank 0 answers well within a block's
// time (a millisecond or more), and a stop is seen within a millisecond.
constexpr std::chrono::microseconds TracePollPause{500};

void TraceInto(BlockResult& result, const Parameters& parameters, const RunOptions& paths, bool keepRecords) {
  if (keepRecords) result.records.reserve(static_cast<std::size_t>(paths.count));
  const PathConsumer keep = [&result](const PathRecord& record) {
    result.records.push_back(record);
    return true;
  };
  RunSummary summary;
  try {
    RunPaths(parameters, paths, summary, keepRecords ? keep : PathConsumer{});
  } catch (const PathError& error) {
    result.failure = BlockFailure{error.path(), error.what()};
  }
  result.summary = PackedSummary(summary);
}

// Polls until the tracing is done; once a poll says the block is of no use,
// stops it and waits for it. Returns whether it stopped it.
bool PollUntilDone(std::future<void>& traced, std::atomic<bool>& stop, const BlockPoll& poll) {
  try {
    while (traced.wait_for(TracePollPause) != std::future_status::ready) {
      if (!poll()) {
        stop.store(true);
        traced.wait();
        return true;
      }
    }
    return false;
  } catch (...) {
    // Never leave the tracing running into freed locals.
    stop.store(true);
    traced.wait();
    throw;
  }
}

}  // namespace

std::optional<BlockResult> TraceBlock(const Parameters& parameters, const RunOptions& run, std::int64_t block,
                                      bool keepRecords, const BlockPoll& poll) {
  const BlockPlan plan = PlanOf(run);
  std::atomic<bool> stop{false};
  RunOptions paths = run;
  paths.first = plan.FirstPath(block);
  paths.count = plan.Paths(block);
  // The checks are rank 0's, on the summary of the run so far.
  paths.until.clear();
  paths.stop = &stop;
  BlockResult result;
  result.block = block;
  // MPI stays on this thread, which only polls; the block is traced beside it.
  std::future<void> traced = std::async(std::launch::async, [&] { TraceInto(result, parameters, paths, keepRecords); });
  const bool stopped = PollUntilDone(traced, stop, poll);
  traced.get();  // what RunPaths threw beside a failing path
  if (stopped) return std::nullopt;
  return result;
}

}  // namespace photonsim::mpi
