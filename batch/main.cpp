// photonsim-batch: the statistics of an automatic run, without a window.
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

#include "runner/batch_options.h"
#include "runner/csv_output.h"
#include "runner/run_setup.h"
#include "runner/stop_signals.h"
#include "runner/sweep_run.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/run/run.h"

namespace {

using namespace photonsim;
using namespace photonsim::batch;

// Prefixes every message on standard error and is passed to RunDescription and the sweep.
constexpr const char* Program = "photonsim-batch";

// Takes a path's record; throws SimulationError when a write fails.
using RecordWriter = std::function<void(const PathRecord&)>;

// The run's paths, each written as it comes and shown on the progress line.
RunResult TracePaths(const BatchOptions& options, const Parameters& parameters, const StopSignals& signals,
                     ProgressLine& progress, const RecordWriter& write) {
  RunResult result;
  const auto start = std::chrono::steady_clock::now();
  // A failed write keeps its message in result.failure and returns false instead of throwing. A
  // successful one updates the progress line.
  const PathConsumer consume = [&](const PathRecord& record) {
    try {
      write(record);
    } catch (const SimulationError& error) {
      result.failure = error.what();
      return false;
    }
    // The count is relative to the first path: with --first-path 100, record 104 shows 5 paths
    // done.
    progress(record.path + 1 - options.firstPath, result.summary);
    return true;
  };
  RunOptions run = RunOptionsOf(options);
  // Shares the signal handlers' flag, so SIGINT or SIGTERM reaches RunPaths.
  run.stop = signals.Flag();
  try {
    result.end = RunPaths(parameters, run, result.summary, consume);
  } catch (const PathError& error) {
    // The failing path's number is put before the message, as in "path 42: ...".
    result.failure = "path " + std::to_string(error.path()) + ": " + error.what();
  }
  result.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.stopSignal = signals.Signal();
  return result;
}

int Run(const BatchOptions& options) {
  Parameters parameters;
  std::optional<RunFiles> files;
  try {
    parameters = CheckedParameters(options, LocaleDecimalSeparator());
    files.emplace(options, RunDescription(options, parameters, Program), parameters.cavity);
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << '\n';
    return ExitBadInput;
  }
  try {
    // Destinations open in append mode when RunFiles is built, so existing files are emptied only
    // here, after every check has passed.
    files->Truncate();
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << "; no HDF5 file was written\n";
    return ExitRunFailed;
  }
  WarnIfMediaRepeat(options, parameters, Program);

  const StopSignals signals;
  // Held in an optional so that reset() runs the destructor, which ends an unfinished progress
  // line before FinishRun writes the summary.
  std::optional<ProgressLine> progress(std::in_place, options.paths, options.until);
  RunResult result = TracePaths(options, parameters, signals, *progress,
                                [&files](const PathRecord& record) { WriteRows(*files, record); });
  progress.reset();
  return FinishRun(Program, std::move(result), options, parameters, *files);
}

// One whole run a point, in turn, until a point fails or is stopped.
int RunSweep(const BatchOptions& options) {
  std::optional<SweepRun> sweep;
  try {
    sweep.emplace(Program, options, SweepPoints(options, LocaleDecimalSeparator()));
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << '\n';
    return ExitBadInput;
  }
  // A non-zero status from Start ends the sweep before any point runs.
  if (const int status = sweep->Start(); status != 0) return status;
  const StopSignals signals;
  for (std::size_t point = 0; point < sweep->Points(); ++point) {
    RunResult result;
    // A failure from BeginPoint skips tracing, and the point's RunResult is handed on with only
    // that failure.
    result.failure = sweep->BeginPoint(point);
    if (!result.failure) {
      const BatchOptions& pointOptions = sweep->Point(point).options;
      ProgressLine progress(pointOptions.paths, pointOptions.until, sweep->PointLabel(point));
      result = TracePaths(pointOptions, sweep->Point(point).parameters, signals, progress,
                          [&sweep](const PathRecord& record) { sweep->Write(record); });
    }
    // When EndPoint returns false, the remaining points are not run.
    if (!sweep->EndPoint(std::move(result))) break;
  }
  return sweep->Finish();
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.run) return parsed.exitStatus;
  // Without a sweep, a single run is made with the parsed options.
  return parsed.options.sweep ? RunSweep(parsed.options) : Run(parsed.options);
}
