#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace photonsim::python {
namespace {

namespace py = pybind11;

// Short enough that Ctrl-C feels immediate, long enough to cost nothing.
constexpr std::chrono::milliseconds WaitInterval{50};

// The worker thread and what it hands back.
class Worker {
 public:
  explicit Worker(const std::function<void()>& work)
      : thread_([this, &work] {
          try {
            work();
          } catch (...) {
            failure_ = std::current_exception();
          }
          const std::lock_guard lock(mutex_);
          finished_ = true;
          finishedChanged_.notify_all();
        }) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Whatever ends the wait early, the thread is stopped and joined first.
  ~Worker() { Join(); }

  // Waits up to one interval without the GIL; true once the work returned.
  bool WaitedToEnd() {
    const py::gil_scoped_release release;
    std::unique_lock lock(mutex_);
    return finishedChanged_.wait_for(lock, WaitInterval, [this] { return finished_; });
  }
  void Join() {
    if (!thread_.joinable()) return;
    const py::gil_scoped_release release;
    thread_.join();
  }
  std::exception_ptr Failure() const { return failure_; }

 private:
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: starts once the members above exist
};

// Sets `stop` when destroyed, so that an exception leaving the wait stops the work before it is joined.
struct StopOnExit {
  std::atomic<bool>& stop;
  ~StopOnExit() { stop = true; }
};

}  // namespace

void RunOutsideInterpreter(const std::function<void()>& work, std::atomic<bool>& stop,
                           const std::function<void()>& tick) {
  std::exception_ptr failure;
  {
    Worker worker(work);
    const StopOnExit stopOnExit{stop};  // destroyed before the worker: stops it, then the worker joins
    while (!worker.WaitedToEnd()) {
      // Fetches the KeyboardInterrupt, so that the GIL can be released while the worker ends.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      tick();
    }
    worker.Join();
    failure = worker.Failure();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace photonsim::python
