// photonsim-batch: the statistics of an automatic run, without a window.
#include <iostream>
#include <optional>

#include "batch/batch_options.h"
#include "batch/csv_output.h"
#include "batch/run_setup.h"
#include "simulation/run.h"
#include "simulation/simulation_error.h"

namespace {

using namespace photonsim;
using namespace photonsim::batch;

constexpr const char* Program = "photonsim-batch";

int Run(const BatchOptions& options) {
  Parameters parameters;
  std::optional<RunFiles> files;
  try {
    parameters = CheckedParameters(options.texts, LocaleDecimalSeparator());
    files.emplace(options);
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << '\n';
    return ExitBadInput;
  }
  files->Truncate();
  WarnIfMediaRepeat(options, parameters, Program);

  RunSummary summary;
  std::optional<std::string> failure;
  {
    ProgressLine progress(options.paths);
    const PathConsumer consume = [&](const PathRecord& record) {
      WriteRows(*files, record);
      progress(record.path + 1 - options.firstPath);
      return true;
    };
    try {
      RunPaths(parameters, RunOptionsOf(options), summary, consume);
    } catch (const PathError& error) {
      failure = "path " + std::to_string(error.path()) + ": " + error.what();
    }
  }
  return FinishRun(Program, summary, RunOptionsOf(options), parameters.cavity.l, *files, failure);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.run) return parsed.exitStatus;
  return Run(parsed.options);
}
