// Rank 0's side of photonsim-mpi alone: how fast it takes blocks in, unpacked
// from their messages and merged, with per-path CSV rows written to
// /dev/null and with summaries only; the summaries as sent now, their exact
// sums packed, side by side with the raw summary sent before.
// Usage: block_merge_rate [BLOCKS]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <vector>

#include "mpi/block_merge.h"
#include "mpi/block_trace.h"
#include "runner/csv_output.h"
#include "runner/run_setup.h"
#include "simulation/parameters/parameters.h"

namespace {

using namespace photonsim;
using namespace photonsim::mpi;

constexpr int Repetitions = 5;

double PerSecond(std::int64_t blocks, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return static_cast<double>(blocks) / seconds.count();
}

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
  return PerSecond(blocks, start);
}

// The summary as it travelled before its sums were packed, its raw bytes:
// copied out of the message, held in the map of early blocks and added, as
// BlockMerge took it then (less one move of the whole result).
double RawSummariesPerSecond(const RunSummary& traced, std::int64_t blocks, std::int64_t blockPaths) {
  std::vector<std::byte> raw(sizeof traced);
  std::memcpy(raw.data(), &traced, sizeof traced);
  batch::ProgressLine progress(blocks * blockPaths);
  std::map<std::int64_t, RunSummary> waiting;
  RunSummary merged;
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t block = 0; block < blocks; ++block) {
    RunSummary unpacked;
    std::memcpy(&unpacked, raw.data(), raw.size());
    waiting.insert_or_assign(block, std::move(unpacked));
    merged.Add(waiting.begin()->second);
    waiting.erase(waiting.begin());
    progress(merged.paths, merged);
  }
  return PerSecond(blocks, start);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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
  RunSummary summary;
  traced.summary.AddTo(summary);
  // The same message with the summary's raw bytes in place of the packed ones.
  const std::size_t rawBytes = summaryOnly.size() - traced.summary.Bytes().size() + sizeof summary;

  std::ofstream nowhere("/dev/null");
  const double rowBlocks = BlocksPerSecond(withRecords, blocks, run.count, &nowhere);
  // Alternated, so that both see the machine's same load.
  std::vector<double> packedRates, rawRates;
  for (int repetition = 0; repetition < Repetitions; ++repetition) {
    packedRates.push_back(BlocksPerSecond(summaryOnly, blocks * 1000, run.count, nullptr));
    rawRates.push_back(RawSummariesPerSecond(summary, blocks * 40, run.count));
  }
  const double packed = Median(packedRates), raw = Median(rawRates);
  std::cout << "per-path rows taken in and written: " << static_cast<std::int64_t>(rowBlocks * run.count)
            << " a second (" << sizeof(PathRecord) << " bytes a record sent, blocks of " << run.count << ")\n"
            << "block summaries taken in and added, medians of " << Repetitions << " alternating runs:\n"
            << "  packed sums: " << static_cast<std::int64_t>(packed) << " a second, " << summaryOnly.size()
            << " bytes a block\n"
            << "  raw summary: " << static_cast<std::int64_t>(raw) << " a second, " << rawBytes << " bytes a block\n"
            << std::setprecision(3) << "  packed / raw: " << packed / raw << " times the blocks a second, 1/"
            << static_cast<double>(rawBytes) / static_cast<double>(summaryOnly.size()) << " of the bytes\n";
}
