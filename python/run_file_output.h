#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulation/files/run_file.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim::python {

// The HDF5 file run() writes when given one: the engine's RunFile, written
// with the GIL released, its failures as OSError naming the file.
class RunFileOutput {
 public:
  // Creates the file, removing an earlier file of the name, with the
  // absorbed shares and the exits' scatterings when the run `absorbs`.
  // Raises OSError when the file cannot be created or written. With the GIL.
  RunFileOutput(const std::filesystem::path& name, const std::vector<Attribute>& description, const Cavity& cavity,
                bool absorbs);

  // On the consuming thread, without the GIL: false once a write failed,
  // which then ends the run.
  bool Add(const PathRecord& record);

  // Writes the rest: the histograms, the summary with `stoppedBy`, the
  // status. With the GIL, which it releases; returns what went wrong, with
  // "no HDF5 file was written", if it could not or a write failed before.
  std::optional<std::string> Finish(const RunSummary& summary, double cavityL, double elapsedSeconds,
                                    const std::string& stoppedBy, const RunStatus& status);

 private:
  std::unique_ptr<RunFile> file_;
  std::optional<std::string> failure_;  // of the write that failed
};

// Raises OSError with `message`; with the GIL.
[[noreturn]] void RaiseOSError(const std::string& message);

}  // namespace photonsim::python
