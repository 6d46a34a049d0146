#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "batch/run_setup.h"
#include "mpi/block_plan.h"
#include "mpi/block_result.h"
#include "simulation/run_summary.h"

namespace photonsim::mpi {

// Writes a merged path's rows: its per-path row and its exits.
using RowWriter = std::function<void(const PathRecord&)>;

// Takes the blocks' results in any order and passes them on in block order,
// as one run would: rows written, summaries added and progress shown, up to
// the first failing path. Holds only the blocks that came early.
class BlockMerge {
 public:
  // `write` takes every merged record in path order; none when no rows are written.
  BlockMerge(const BlockPlan& plan, RowWriter write, batch::ProgressLine& progress);

  void Take(BlockResult result);  // a block already merged, or past the end, is ignored
  bool Done() const;              // every block merged, or the first failing path reached
  std::int64_t NextBlock() const { return next_; }
  std::size_t Waiting() const { return waiting_.size(); }
  const RunSummary& Summary() const { return summary_; }
  // "path N: message" once the first failing path is merged.
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  void Merge(const BlockResult& result);

  BlockPlan plan_;
  RowWriter write_;
  batch::ProgressLine& progress_;
  std::int64_t next_ = 0;
  std::map<std::int64_t, BlockResult> waiting_;
  RunSummary summary_;
  std::optional<std::string> failure_;
};

}  // namespace photonsim::mpi
