#pragma once

#include <cstdint>
#include <deque>

#include "mpi/messages.h"
#include "runner/stop_signals.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim::mpi {

// A rank other than 0: traces the blocks it is handed and sends each result
// to rank 0, until told to stop. A signal to it stops its tracing and is
// passed on to rank 0, which ends the run for every rank.
class Worker {
 public:
  Worker(const Parameters& parameters, const RunOptions& run, bool keepRecords, const batch::StopSignals& signals);
  void Run();

 private:
  void Poll();  // takes new blocks, passes a signal on and moves the sends on

  Parameters parameters_;
  RunOptions run_;
  bool keepRecords_;
  const batch::StopSignals& signals_;
  bool signalled_ = false;  // and rank 0 told
  std::deque<std::int64_t> assigned_;
  bool stopped_ = false;
  Sends sends_;
  Receives receives_{LeadRank};
};

}  // namespace photonsim::mpi
