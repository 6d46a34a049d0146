#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "mpi/block_merge.h"
#include "mpi/messages.h"
#include "runner/run_setup.h"
#include "runner/stop_signals.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim::mpi {

// Rank 0's part: hands the blocks out in order to the ranks as they become
// free, traces blocks itself in between, and merges the results in block
// order. With one rank it traces every block.
class Lead {
 public:
  // `write` takes every record in path order; none when no rows are written.
  // A signal to this rank or to a worker ends the run at the last merged block.
  Lead(const Parameters& parameters, const RunOptions& run, int ranks, const batch::StopSignals& signals,
       RowWriter write, batch::ProgressLine& progress);
  // Until every block is merged, or the run ends at a failing path, at its
  // precision targets or at a stop; then tells the workers to stop, without
  // waiting for them, so that the files can be finished first even when a
  // worker is gone. The merge then shows no more progress.
  void Run();
  // After Run: each worker's last messages, until it is done.
  void AwaitWorkers();
  const BlockMerge& Merge() const { return merge_; }
  int StopSignal() const;  // this rank's, else the first worker's; 0 for none

 private:
  bool StopAsked() const;
  void Serve();  // takes what arrived and tops the workers up
  void TopUp(int worker);
  std::optional<std::int64_t> TakeBlock();
  void TraceOwn(std::int64_t block);
  void TakeResult(const Message& message);
  void Accept(BlockResult result);

  Parameters parameters_;
  RunOptions run_;
  const batch::StopSignals& signals_;
  int workerSignal_ = 0;
  BlockPlan plan_;
  bool keepRecords_;
  int workers_;
  BlockMerge merge_;
  std::int64_t nextBlock_ = 0;
  std::int64_t lastUsefulBlock_;  // none after the first failing one known
  std::int64_t window_;           // blocks handed out beyond the next to merge, at most
  std::vector<int> held_;         // per rank: blocks handed out and not yet reported
  int workersDone_ = 0;
  Sends sends_;
  Receives receives_{MPI_ANY_SOURCE};
};

}  // namespace photonsim::mpi
