#include "mpi/lead.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mpi/block_trace.h"
#include "simulation/numbers/packed_bytes.h"

namespace photonsim::mpi {
namespace {

// A worker holds the block it traces and the next one, so that it never
// waits for rank 0 between blocks.
constexpr int BlocksHeldByWorker = 2;
// Blocks that may be out for each rank beyond the next one to merge: room for
// slow blocks, and a bound on the early ones rank 0 keeps.
constexpr std::int64_t WindowBlocksPerRank = 4;

}  // namespace

Lead::Lead(const Parameters& parameters, const RunOptions& run, int ranks, const batch::StopSignals& signals,
           RowWriter write, batch::ProgressLine& progress)
    : parameters_(parameters),
      run_(run),
      signals_(signals),
      plan_(PlanOf(run)),
      keepRecords_(KeepsRecords(run, static_cast<bool>(write))),
      workers_(ranks - 1),
      merge_(plan_, run.until, std::move(write), progress),
      lastUsefulBlock_(plan_.Blocks() - 1),
      window_(WindowBlocksPerRank * ranks),
      held_(static_cast<std::size_t>(ranks), 0) {}

void Lead::Run() {
  while (!merge_.Done()) {
    if (StopAsked()) {
      merge_.Stop();
      break;
    }
    Serve();
    if (merge_.Done()) break;
    if (const std::optional<std::int64_t> block = TakeBlock()) {
      TraceOwn(*block);
    } else {
      PauseBeforeNextPoll();
    }
  }
  for (int worker = 1; worker <= workers_; ++worker) sends_.Start(BytesOf(StopBlock), worker, AssignTag);
}

int Lead::StopSignal() const { return signals_.Signal() != 0 ? signals_.Signal() : workerSignal_; }

bool Lead::StopAsked() const { return StopSignal() != 0; }

void Lead::Serve() {
  for (Message& message : receives_.Poll()) {
    if (message.tag == DoneTag) {
      ++workersDone_;
    } else if (message.tag == StopTag) {
      if (workerSignal_ == 0) workerSignal_ = static_cast<int>(Int64Of(message.bytes));
    } else {
      --held_[static_cast<std::size_t>(message.source)];
      TakeResult(message);
    }
  }
  for (int worker = 1; worker <= workers_; ++worker) TopUp(worker);
  sends_.Progress();
}

void Lead::TopUp(int worker) {
  int& held = held_[static_cast<std::size_t>(worker)];
  while (held < BlocksHeldByWorker) {
    const std::optional<std::int64_t> block = TakeBlock();
    if (!block) return;
    sends_.Start(BytesOf(*block), worker, AssignTag);
    ++held;
  }
}

std::optional<std::int64_t> Lead::TakeBlock() {
  if (StopAsked() || nextBlock_ > lastUsefulBlock_ || nextBlock_ >= merge_.NextBlock() + window_) {
    return std::nullopt;
  }
  return nextBlock_++;
}

void Lead::TraceOwn(std::int64_t block) {
  // A block after a failing one is of no use, nor any once the run has ended.
  const BlockPoll poll = [this, block] {
    Serve();
    return block <= lastUsefulBlock_ && !merge_.Done() && !StopAsked();
  };
  if (std::optional<BlockResult> result = TraceBlock(parameters_, run_, block, keepRecords_, poll)) {
    Accept(std::move(*result));
  }
}

// A result that cannot be read ends the run as a failing path does, the
// files holding the paths merged before.
void Lead::TakeResult(const Message& message) {
  try {
    Accept(Unpack(message.bytes));
  } catch (const MalformedPacking& error) {
    merge_.Fail("rank " + std::to_string(message.source) + " sent a result that cannot be read: " + error.what());
  }
}

void Lead::Accept(BlockResult result) {
  if (result.failure) lastUsefulBlock_ = std::min(lastUsefulBlock_, result.block);
  merge_.Take(std::move(result));
}

void Lead::AwaitWorkers() {
  // Each worker's results come before its Done; they are of no use now, but
  // received so that its sends end.
  while (workersDone_ < workers_ || !receives_.Empty()) {
    for (const Message& message : receives_.Poll()) {
      if (message.tag == DoneTag) ++workersDone_;
    }
    sends_.Progress();
    PauseBeforeNextPoll();
  }
  sends_.WaitAll();
}

}  // namespace photonsim::mpi
