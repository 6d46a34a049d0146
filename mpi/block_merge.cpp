#include "mpi/block_merge.h"

#include <string>
#include <utility>

#include "simulation/numbers/packed_bytes.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim::mpi {

BlockMerge::BlockMerge(const BlockPlan& plan, std::vector<PrecisionTarget> targets, RowWriter write,
                       batch::ProgressLine& progress)
    : plan_(plan), targets_(std::move(targets)), write_(std::move(write)), progress_(progress) {}

void BlockMerge::Take(BlockResult result) {
  if (Done() || result.block < next_ || result.block >= plan_.Blocks()) return;
  // The run's counts add up the blocks': a garbled one could overflow them.
  if (result.summary.Paths() > plan_.Paths(result.block)) {
    throw MalformedPacking("block " + std::to_string(result.block) + " counts more paths than it has");
  }
  const std::int64_t block = result.block;
  waiting_.insert_or_assign(block, std::move(result));
  for (auto first = waiting_.begin(); !Done() && first != waiting_.end() && first->first == next_;
       first = waiting_.begin()) {
    Merge(first->second);
    waiting_.erase(first);
    ++next_;
  }
  if (Done()) waiting_.clear();
}

void BlockMerge::Stop() {
  if (Done()) return;
  end_ = RunEnd::Stopped;
  waiting_.clear();
}

void BlockMerge::Fail(std::string message) {
  if (Done()) return;
  failure_ = std::move(message);
  waiting_.clear();
}

bool BlockMerge::Done() const { return failure_ || end_ != RunEnd::AllTraced || next_ == plan_.Blocks(); }

void BlockMerge::Merge(const BlockResult& result) {
  if (targets_.empty()) {
    WriteBlock(result);
  } else {
    CountPaths(result.records);
  }
  if (result.failure && !Done()) {
    failure_ = "path " + std::to_string(result.failure->path) + ": " + result.failure->message;
  }
  progress_(summary_.paths, summary_);
}

// As RunPaths counts them: each path counted, written, then checked.
void BlockMerge::CountPaths(const std::vector<PathRecord>& records) {
  for (const PathRecord& record : records) {
    summary_.Count(record);
    if (!Write(record)) return;
    if (MayStopAt(targets_, summary_.paths, summary_)) {
      end_ = RunEnd::PrecisionReached;
      return;
    }
  }
}

// The block's summary added whole, unless a write fails part way: then the
// paths up to that one, as RunPaths counts a path before handing it on.
void BlockMerge::WriteBlock(const BlockResult& result) {
  for (auto record = result.records.begin(); record != result.records.end(); ++record) {
    if (Write(*record)) continue;
    for (auto counted = result.records.begin(); counted <= record; ++counted) summary_.Count(*counted);
    return;
  }
  result.summary.AddTo(summary_);
}

bool BlockMerge::Write(const PathRecord& record) {
  if (!write_) return true;
  try {
    write_(record);
    return true;
  } catch (const SimulationError& error) {
    failure_ = error.what();
    end_ = RunEnd::ConsumerDeclined;
    return false;
  }
}

}  // namespace photonsim::mpi
