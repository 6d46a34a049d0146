#pragma once

#include <cstdint>
#include <functional>

#include "mpi/block_plan.h"
#include "mpi/block_result.h"
#include "simulation/parameters.h"
#include "simulation/run.h"

namespace photonsim::mpi {

// Called every few paths while a block is traced, so that a rank answers
// messages meanwhile; returning false ends the block there, unfinished.
using BlockPoll = std::function<bool()>;

// Traces block `block` of the run `run` (its first and count those of the
// whole run) as RunPaths does, on run.threads threads.
BlockResult TraceBlock(const Parameters& parameters, const RunOptions& run, std::int64_t block, bool keepRecords,
                       const BlockPoll& poll);

}  // namespace photonsim::mpi
