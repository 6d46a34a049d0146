#pragma once

#include <cstdint>
#include <deque>

#include "mpi/messages.h"
#include "simulation/parameters.h"
#include "simulation/run.h"

namespace photonsim::mpi {

// A rank other than 0: traces the blocks it is handed and sends each result
// to rank 0, until told to stop.
class Worker {
 public:
  Worker(const Parameters& parameters, const RunOptions& run, bool keepRecords);
  void Run();

 private:
  void Poll();  // takes new blocks and moves the sends on

  Parameters parameters_;
  RunOptions run_;
  bool keepRecords_;
  std::deque<std::int64_t> assigned_;
  bool stopped_ = false;
  Sends sends_;
  Receives receives_{LeadRank};
};

}  // namespace photonsim::mpi
