#pragma once

#include <atomic>

namespace photonsim::batch {

// While it lives, SIGINT and SIGTERM set a stop flag instead of ending the
// process, so that the run ends at a whole path and its files are finished;
// a second signal ends the process as usual. One at a time.
class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();  // the usual handling back

  const std::atomic<bool>* Flag() const;
  int Signal() const;  // the signal that stopped the run, or 0
};

// "SIGINT", "SIGTERM", or the signal's number.
const char* SignalName(int signal);

}  // namespace photonsim::batch
