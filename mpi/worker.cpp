/*
 * Runs a worker rank's loop. Poll drains rank 0's assignments into a queue and sets stopped_ on
 * StopBlock. It also reports a caught signal to rank 0 once, under StopTag, and moves the sends
 * on. Run traces the queued blocks and polls from inside the trace, so a stop or signal abandons
 * the block. At the end it drains the pending receives, then finishes every send before starting
 * DoneTag.
 */
#include "mpi/worker.h"

#include "mpi/block_trace.h"

namespace photonsim::mpi {

Worker::Worker(const Parameters& parameters, const RunOptions& run, bool keepRecords,
               const batch::StopSignals& signals)
    : parameters_(parameters), run_(run), keepRecords_(keepRecords), signals_(signals) {}

void Worker::Run() {
  for (Poll(); !stopped_; Poll()) {
    // After a signal, queued blocks stay untraced while the loop waits for StopBlock.
    if (assigned_.empty() || signalled_) {
      PauseBeforeNextPoll();
      continue;
    }
    const std::int64_t block = assigned_.front();
    assigned_.pop_front();
    // Stopped part way, the block is of no use to rank 0.
    const std::optional<BlockResult> result = TraceBlock(parameters_, run_, block, keepRecords_, [this] {
      Poll();
      return !stopped_ && !signalled_;
    });
    if (result) sends_.Start(Pack(*result), LeadRank, ResultTag);
  }
  while (!receives_.Empty()) {
    PauseBeforeNextPoll();
    Poll();
  }
  sends_.WaitAll();
  sends_.Start({}, LeadRank, DoneTag);
  sends_.WaitAll();
}

void Worker::Poll() {
  for (const Message& message : receives_.Poll()) {
    const std::int64_t block = Int64Of(message.bytes);
    if (block == StopBlock) {
      stopped_ = true;
    } else {
      assigned_.push_back(block);
    }
  }
  if (!signalled_ && signals_.Signal() != 0) {
    signalled_ = true;
    sends_.Start(BytesOf(signals_.Signal()), LeadRank, StopTag);
  }
  sends_.Progress();
}

}  // namespace photonsim::mpi
