#include "python/progress.h"

#include <string>

namespace photonsim::python {
namespace {

py::object TqdmBar(std::int64_t total) {
  try {
    return py::module_::import("tqdm").attr("tqdm")(py::arg("total") = total, py::arg("unit") = "path");
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_ImportError)) throw;
    return py::none();
  }
}

void WriteToStandardError(const std::string& text) {
  const py::object stderr_ = py::module_::import("sys").attr("stderr");
  stderr_.attr("write")(text);
  stderr_.attr("flush")();
}

}  // namespace

Progress::Progress(bool shown, std::int64_t total) : shown_(shown), total_(total) {
  if (shown_) bar_ = TqdmBar(total);
}

Progress::~Progress() {
  try {
    Close();
  } catch (py::error_already_set&) {
    // A failing write must not replace the exception the run is raising.
  }
}

void Progress::Show(std::int64_t done) {
  if (!shown_ || done == shownDone_) return;
  if (bar_.is_none()) {
    WriteToStandardError("\r" + std::to_string(done) + "/" + std::to_string(total_) + " paths");
  } else {
    bar_.attr("update")(done - shownDone_);
  }
  shownDone_ = done;
}

void Progress::Close() {
  if (!shown_) return;
  shown_ = false;
  if (bar_.is_none()) {
    WriteToStandardError("\n");
  } else {
    bar_.attr("close")();
  }
}

}  // namespace photonsim::python
