#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "mpi/block_plan.h"
#include "mpi/block_result.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim::mpi {

// Called on the calling thread every half millisecond while a block is
// traced, so that a rank answers messages meanwhile, even inside a path of
// millions of steps; returning false says the block is of no more use.
using BlockPoll = std::function<bool()>;

// Records travel to rank 0 for the rows it writes, and for the precision
// checks it makes path by path.
inline bool KeepsRecords(const RunOptions& run, bool writesRows) { return writesRows || !run.until.empty(); }

// Traces block `block` of the run `run` (its first and count those of the
// whole run; its precision targets left to rank 0) as RunPaths does, on
// run.threads threads of its own, and returns its result; none once `poll`
// returned false, which ends the tracing within a few thousand steps.
std::optional<BlockResult> TraceBlock(const Parameters& parameters, const RunOptions& run, std::int64_t block,
                                      bool keepRecords, const BlockPoll& poll);

}  // namespace photonsim::mpi
