#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace photonsim::python {

namespace py = pybind11;

// The paths done of a run: a tqdm bar when tqdm imports, otherwise a line
// "done/total paths" on sys.stderr; nothing when not shown. Called with the
// GIL held.
class Progress {
 public:
  Progress(bool shown, std::int64_t total);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  void Show(std::int64_t done);
  // Ends the bar or the line; a run that stops early leaves it where it got to.
  void Close();

 private:
  bool shown_;
  std::int64_t total_;
  std::int64_t shownDone_ = 0;
  py::object bar_;  // the tqdm bar, or None for the plain line
};

}  // namespace photonsim::python
