#pragma once

#include <algorithm>
#include <cstdint>

#include "simulation/run/run.h"

namespace photonsim::mpi {

// Paths a block gives each of a rank's threads: enough that handing a block
// out costs little beside tracing it, few enough that slow and fast paths
// balance between the ranks.
inline constexpr std::int64_t PathsPerThreadAndBlock = 1024;

// The run's paths [first, first + count) cut into blocks of equal size, the
// last one possibly shorter.
struct BlockPlan {
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int64_t blockPaths = PathsPerThreadAndBlock;

  std::int64_t Blocks() const { return count / blockPaths + (count % blockPaths != 0 ? 1 : 0); }
  std::int64_t FirstPath(std::int64_t block) const { return first + block * blockPaths; }
  std::int64_t Paths(std::int64_t block) const { return std::min(blockPaths, count - block * blockPaths); }
};

inline BlockPlan PlanOf(const RunOptions& run) {
  return {run.first, run.count, PathsPerThreadAndBlock * std::max(run.threads, 1)};
}

}  // namespace photonsim::mpi
