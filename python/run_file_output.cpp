/*
 * Lets run() write its paths to an HDF5 file through the engine's RunFile, turning engine failures
 * into Python errors or messages. The calls go in order: the constructor creates the file, Add
 * writes each path record, then Finish writes the histograms, summary and status. Add runs without
 * the GIL, so it cannot raise; it keeps the failed write's message in failure_, and Finish reports
 * it instead of finishing the file.
 */
#include "python/run_file_output.h"

#include <pybind11/pybind11.h>

#include "simulation/numbers/simulation_error.h"

namespace photonsim::python {

namespace py = pybind11;

namespace {

constexpr const char* NoFileWritten = "; no HDF5 file was written";

}  // namespace

void RaiseOSError(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

RunFileOutput::RunFileOutput(const std::filesystem::path& name, const std::vector<Attribute>& description,
                             const Cavity& cavity, bool absorbs) {
  // Only the message leaves the released block: setting a Python error needs the GIL, which the
  // scoped release gives back at the closing brace.
  std::optional<std::string> failure;
  {
    const py::gil_scoped_release release;
    try {
      file_ = std::make_unique<RunFile>(name.string());
      file_->Create(description, cavity, absorbs);
    } catch (const SimulationError& error) {
      failure = error.what();
    }
  }
  if (failure) RaiseOSError(*failure);
}

bool RunFileOutput::Add(const PathRecord& record) {
  try {
    file_->Add(record);
    return true;
  } catch (const SimulationError& error) {
    // Overwritten on each failure; Finish returns it with NoFileWritten appended.
    failure_ = error.what();
    return false;
  }
}

std::optional<std::string> RunFileOutput::Finish(const RunSummary& summary, double cavityL, double elapsedSeconds,
                                                 const std::string& stoppedBy, const RunStatus& status) {
  // The engine abandons a file once a write failed.
  if (failure_) return *failure_ + NoFileWritten;
  std::vector<Attribute> figures = SummaryAttributes(summary, elapsedSeconds);
  figures.push_back({"stopped_by", stoppedBy});
  // Held until return, so the catch only builds a string and never touches Python.
  const py::gil_scoped_release release;
  try {
    file_->Finish(HistogramsOf(summary), cavityL, figures, status);
    return std::nullopt;
  } catch (const SimulationError& error) {
    return std::string(error.what()) + NoFileWritten;
  }
}

}  // namespace photonsim::python
