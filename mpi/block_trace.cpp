#include "mpi/block_trace.h"

namespace photonsim::mpi {
namespace {

// A poll costs well under a microsecond; a path some ten.
constexpr int PathsBetweenPolls = 64;

}  // namespace

BlockResult TraceBlock(const Parameters& parameters, const RunOptions& run, std::int64_t block, bool keepRecords,
                       const BlockPoll& poll) {
  const BlockPlan plan = PlanOf(run);
  RunOptions paths = run;
  paths.first = plan.FirstPath(block);
  paths.count = plan.Paths(block);
  BlockResult result;
  result.block = block;
  if (keepRecords) result.records.reserve(static_cast<std::size_t>(paths.count));
  int sincePoll = 0;
  const PathConsumer consume = [&](const PathRecord& record) {
    if (keepRecords) result.records.push_back(record);
    if (++sincePoll < PathsBetweenPolls) return true;
    sincePoll = 0;
    return poll();
  };
  try {
    RunPaths(parameters, paths, result.summary, consume);
  } catch (const PathError& error) {
    result.failure = BlockFailure{error.path(), error.what()};
  }
  return result;
}

}  // namespace photonsim::mpi
