// Rank 0's side of photonsim-mpi alone: how fast it takes blocks in, unpacked
// from their messages and merged, with per-path CSV rows written to
// /dev/null and with summaries only. Usage: block_merge_rate [BLOCKS]
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "batch/csv_output.h"
#include "batch/run_setup.h"
#include "mpi/block_merge.h"
#include "mpi/block_trace.h"
#include "simulation/parameters.h"

namespace {

using namespace photonsim;
using namespace photonsim::mpi;

// Blocks taken per second: each is `packed` unpacked as block number i, in order.
double BlocksPerSecond(const std::vector<std::byte>& packed, std::int64_t blocks, std::int64_t blockPaths,
                       std::ostream* rows) {
  batch::ProgressLine progress(blocks * blockPaths);
  RowWriter write;
  if (rows) write = [rows](const PathRecord& record) { batch::WritePerPathRow(*rows, record); };
  BlockMerge merge({0, blocks * blockPaths, blockPaths}, {}, write, progress);
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t block = 0; block < blocks; ++block) {
    BlockResult result = Unpack(packed);
    result.block = block;
    merge.Take(std::move(result));
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return static_cast<double>(blocks) / seconds.count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t blocks = argc > 1 ? std::atoll(argv[1]) : 200;
  RunOptions run;
  run.count = PathsPerThreadAndBlock;
  const Parameters parameters = ConvertParameters(ParameterTexts{});
  BlockResult traced = TraceBlock(parameters, run, 0, true, [] { return true; }).value();
  const std::vector<std::byte> withRecords = Pack(traced);
  traced.records.clear();
  const std::vector<std::byte> summaryOnly = Pack(traced);

  std::ofstream nowhere("/dev/null");
  const double rowBlocks = BlocksPerSecond(withRecords, blocks, run.count, &nowhere);
  const double summaryBlocks = BlocksPerSecond(summaryOnly, blocks * 100, run.count, nullptr);
  std::cout << "per-path rows taken in and written: " << static_cast<std::int64_t>(rowBlocks * run.count)
            << " a second (" << sizeof(PathRecord) << " bytes a record sent, blocks of " << run.count << ")\n"
            << "block summaries taken in and added: " << static_cast<std::int64_t>(summaryBlocks) << " a second ("
            << summaryOnly.size() << " bytes each)\n";
}
