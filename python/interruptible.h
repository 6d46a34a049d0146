#pragma once

#include <atomic>
#include <functional>

namespace photonsim::python {

// Runs `work` on a thread of its own while the calling thread, which holds
// the GIL, waits for it with the GIL released, in short intervals. Between
// them it checks for signals: on Ctrl-C it sets `stop`, waits for the work to
// return, and raises KeyboardInterrupt; otherwise it calls `tick`. An
// exception thrown by `work` is rethrown here.
void RunOutsideInterpreter(const std::function<void()>& work, std::atomic<bool>& stop,
                           const std::function<void()>& tick);

}  // namespace photonsim::python
