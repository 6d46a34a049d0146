#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "simulation/run/precision_target.h"

namespace photonsim::python {

namespace py = pybind11;

// The paths done of a run: a tqdm bar when tqdm imports, otherwise a line
// "done/total paths" on sys.stderr; nothing when not shown. `beside`, such
// as the precision targets' errors, follows the count; `label`, such as a
// sweep's point, heads the bar ("point 2 of 3, l = 50: 700 of 1000 paths").
// Called with the GIL held.
class Progress {
 public:
  Progress(bool shown, std::int64_t total, std::string label = {});
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  void Show(std::int64_t done, const std::string& beside = "");
  // Ends the bar or the line; a run that stops early leaves it where it got to.
  void Close();

 private:
  bool shown_;
  std::int64_t total_;
  std::string label_;
  std::int64_t shownDone_ = 0;
  std::string shownBeside_;
  py::object bar_;  // the tqdm bar, or None for the plain line
};

// ", length ±0.21% (0.1%)" a target: the errors the summary of the paths
// done reached. The waiting thread asks for them; the consuming thread,
// which alone reads the summary while the run goes, writes them when asked,
// so that a run nobody watches pays nothing.
class TargetErrors {
 public:
  explicit TargetErrors(const std::vector<PrecisionTarget>& targets) : targets_(targets) {}
  void Ask() { asked_.store(!targets_.empty(), std::memory_order_relaxed); }
  // On the consuming thread, after each path.
  void Offer(const RunSummary& summary);
  std::string Text() const;
  static std::string TextOf(const std::vector<PrecisionTarget>& targets, const RunSummary& summary);

 private:
  const std::vector<PrecisionTarget>& targets_;
  std::atomic<bool> asked_{false};
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace photonsim::python
