#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mpi/block_plan.h"
#include "mpi/block_result.h"
#include "runner/run_setup.h"
#include "simulation/run/precision_target.h"
#include "simulation/run/run.h"
#include "simulation/run/run_summary.h"

namespace photonsim::mpi {

// Writes a merged path's rows: its per-path row and its exits. May throw
// SimulationError, which ends the run at that path.
using RowWriter = std::function<void(const PathRecord&)>;

// Takes the blocks' results in any order and passes them on in block order,
// as one run would: rows written, summaries added and progress shown, up to
// the first failing path, the first check where every precision target is
// met, or a stop. Holds only the blocks that came early.
class BlockMerge {
 public:
  // `write` takes every merged record in path order; none when no rows are
  // written. With targets the blocks must hold their records: they are
  // counted path by path, checked at the same paths as in one run.
  BlockMerge(const BlockPlan& plan, std::vector<PrecisionTarget> targets, RowWriter write,
             batch::ProgressLine& progress);

  // A block already merged, or past the end, is ignored; one that holds more
  // paths than the plan gives it throws MalformedPacking.
  void Take(BlockResult result);
  void Stop();  // at the last merged path; takes no more
  // Ends the merge at the last merged path with `message` as its failure.
  void Fail(std::string message);
  bool Done() const;  // every block merged, or the run ended before
  std::int64_t NextBlock() const { return next_; }
  std::size_t Waiting() const { return waiting_.size(); }
  const RunSummary& Summary() const { return summary_; }
  // AllTraced unless the run ended early: PrecisionReached, Stopped, or
  // ConsumerDeclined for a write that failed.
  RunEnd End() const { return end_; }
  // "path N: message" once the first failing path is merged, or the failed
  // write's message.
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  void Merge(const BlockResult& result);
  void CountPaths(const std::vector<PathRecord>& records);
  void WriteBlock(const BlockResult& result);
  bool Write(const PathRecord& record);  // false once a write failed

  BlockPlan plan_;
  std::vector<PrecisionTarget> targets_;
  RowWriter write_;
  batch::ProgressLine& progress_;
  std::int64_t next_ = 0;
  std::map<std::int64_t, BlockResult> waiting_;
  RunSummary summary_;
  RunEnd end_ = RunEnd::AllTraced;
  std::optional<std::string> failure_;
};

}  // namespace photonsim::mpi
