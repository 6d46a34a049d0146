// photonsim-batch: the statistics of an automatic run, without a window.
#include <chrono>
#include <iostream>
#include <optional>

#include "batch/batch_options.h"
#include "batch/csv_output.h"
#include "batch/run_setup.h"
#include "batch/stop_signals.h"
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
    files.emplace(options, RunDescription(options, parameters, Program), parameters.cavity);
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << '\n';
    return ExitBadInput;
  }
  try {
    files->Truncate();
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << "; no HDF5 file was written\n";
    return ExitRunFailed;
  }
  WarnIfMediaRepeat(options, parameters, Program);

  RunResult result;
  const StopSignals signals;
  const auto start = std::chrono::steady_clock::now();
  {
    ProgressLine progress(options.paths, options.until);
    const PathConsumer consume = [&](const PathRecord& record) {
      try {
        WriteRows(*files, record);
      } catch (const SimulationError& error) {
        result.failure = error.what();
        return false;
      }
      progress(record.path + 1 - options.firstPath, result.summary);
      return true;
    };
    RunOptions run = RunOptionsOf(options);
    run.stop = signals.Flag();
    try {
      result.end = RunPaths(parameters, run, result.summary, consume);
    } catch (const PathError& error) {
      result.failure = "path " + std::to_string(error.path()) + ": " + error.what();
    }
  }
  result.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.stopSignal = signals.Signal();
  return FinishRun(Program, std::move(result), options, parameters, *files);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.run) return parsed.exitStatus;
  return Run(parsed.options);
}
