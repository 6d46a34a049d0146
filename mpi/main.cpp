// photonsim-mpi: photonsim-batch's run spread over MPI ranks, with the same
// options and the same output, bit for bit.
#include <chrono>
#include <iostream>
#include <optional>
#include <utility>

#include "mpi/block_trace.h"
#include "mpi/lead.h"
#include "mpi/mpi_session.h"
#include "mpi/silenced_output.h"
#include "mpi/worker.h"
#include "runner/batch_options.h"
#include "runner/csv_output.h"
#include "runner/run_setup.h"
#include "runner/stop_signals.h"
#include "runner/sweep_run.h"
#include "simulation/numbers/simulation_error.h"

namespace {

using namespace photonsim;
using namespace photonsim::batch;
using namespace photonsim::mpi;

constexpr const char* Program = "photonsim-mpi";

// The files that take every path's record.
bool WritesRows(const BatchOptions& options) {
  return !options.perPathFile.empty() || !options.exitsFile.empty() || !options.hdf5File.empty();
}

ParsedCommandLine ParseOnRank(const MpiSession& session, int argc, char** argv) {
  if (session.IsLead()) return ParseCommandLine(argc, argv, Program);
  const SilencedOutput silenced;
  return ParseCommandLine(argc, argv, Program);
}

// Empties the CSV files and creates the HDF5 file, as photonsim-batch does
// before its first path; returns the exit status.
int StartFiles(RunFiles& files) {
  try {
    files.Truncate();
    return 0;
  } catch (const SimulationError& error) {
    std::cerr << Program << ": " << error.what() << "; no HDF5 file was written\n";
    return ExitRunFailed;
  }
}

// What the lead's tracing came to, timed from `start`.
RunResult ResultOf(const Lead& lead, std::chrono::steady_clock::time_point start) {
  RunResult result;
  result.summary = lead.Merge().Summary();
  result.end = lead.Merge().End();
  result.failure = lead.Merge().Failure();
  result.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.stopSignal = lead.StopSignal();
  return result;
}

// Rank 0's run, as photonsim-batch's: the files, the summary and the exit
// status. SIGINT or SIGTERM to any rank ends it at the last merged path; the
// files are finished before the workers are waited for, since one that is
// gone would keep rank 0 waiting until mpirun ends it.
int LeadRun(const BatchOptions& options, const Parameters& parameters, RunFiles& files, int ranks,
            const StopSignals& signals) {
  WarnIfMediaRepeat(options, parameters, Program);
  const auto start = std::chrono::steady_clock::now();
  std::optional<ProgressLine> progress(std::in_place, options.paths, options.until);
  RowWriter write;
  if (WritesRows(options)) write = [&files](const PathRecord& record) { WriteRows(files, record); };
  Lead lead(parameters, RunOptionsOf(options), ranks, signals, write, *progress);
  lead.Run();
  progress.reset();  // its line ended before the summary; the merge shows no more
  const int status = FinishRun(Program, ResultOf(lead, start), options, parameters, files);
  std::cout.flush();  // the summary out before mpirun can end rank 0 in the wait
  lead.AwaitWorkers();
  return status;
}

int Run(const MpiSession& session, const BatchOptions& options) {
  Parameters parameters;
  std::optional<RunFiles> files;
  int status = 0;
  try {
    parameters = CheckedParameters(options, LocaleDecimalSeparator());
    if (session.IsLead()) files.emplace(options, RunDescription(options, parameters, Program), parameters.cavity);
  } catch (const SimulationError& error) {
    if (session.IsLead()) std::cerr << Program << ": " << error.what() << '\n';
    status = ExitBadInput;
  }
  if (status == 0 && session.IsLead()) status = StartFiles(*files);
  // Only rank 0 opens the files, so only it knows whether they can be written.
  status = session.FromLead(status);
  if (status != 0) return status;
  // Every rank stops at SIGINT and SIGTERM rather than dying: mpirun ends a
  // job with SIGTERM to each rank left, then SIGKILL, sooner when a rank dies
  // at once, which would cut short rank 0's time to finish its files.
  const StopSignals signals;
  if (session.IsLead()) {
    status = LeadRun(options, parameters, *files, session.Ranks(), signals);
  } else {
    const RunOptions run = RunOptionsOf(options);
    Worker(parameters, run, KeepsRecords(run, WritesRows(options)), signals).Run();
  }
  return status;
}

// Before each point rank 0 tells the other ranks whether to trace it.
constexpr int TracePoint = 1;
constexpr int EndSweep = 0;

// Rank 0's sweep, as photonsim-batch's, each point's blocks spread over
// every rank. As in one run, the files are finished before the workers are
// waited for.
int LeadSweep(SweepRun& sweep, const MpiSession& session, const StopSignals& signals) {
  for (std::size_t point = 0;; ++point) {
    RunResult result;
    result.failure = sweep.BeginPoint(point);
    session.FromLead(result.failure ? EndSweep : TracePoint);
    if (result.failure) {
      sweep.EndPoint(std::move(result));
      return sweep.Finish();
    }
    const SweepPoint& run = sweep.Point(point);
    std::optional<ProgressLine> progress(std::in_place, run.options.paths, run.options.until, sweep.PointLabel(point));
    RowWriter write;
    if (sweep.WritesRows()) write = [&sweep](const PathRecord& record) { sweep.Write(record); };
    const auto start = std::chrono::steady_clock::now();
    Lead lead(run.parameters, RunOptionsOf(run.options), session.Ranks(), signals, write, *progress);
    lead.Run();
    progress.reset();
    const bool last = !sweep.EndPoint(ResultOf(lead, start)) || point + 1 == sweep.Points();
    const int status = last ? sweep.Finish() : 0;
    std::cout.flush();
    lead.AwaitWorkers();
    if (last) {
      if (point + 1 < sweep.Points()) session.FromLead(EndSweep);
      return status;
    }
  }
}

// Every rank works out the points; only rank 0 opens the files.
int RunSweep(const MpiSession& session, const BatchOptions& options) {
  std::vector<SweepPoint> points;
  std::optional<SweepRun> sweep;
  int status = 0;
  try {
    points = SweepPoints(options, LocaleDecimalSeparator());
    if (session.IsLead()) sweep.emplace(Program, options, points);
  } catch (const SimulationError& error) {
    if (session.IsLead()) std::cerr << Program << ": " << error.what() << '\n';
    status = ExitBadInput;
  }
  if (status == 0 && session.IsLead()) status = sweep->Start();
  status = session.FromLead(status);
  if (status != 0) return status;
  const StopSignals signals;
  if (session.IsLead()) return LeadSweep(*sweep, session, signals);
  for (const SweepPoint& point : points) {
    if (session.FromLead(EndSweep) != TracePoint) break;
    const RunOptions run = RunOptionsOf(point.options);
    Worker(point.parameters, run, KeepsRecords(run, WritesRows(options)), signals).Run();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const MpiSession session(argc, argv);
  const ParsedCommandLine parsed = ParseOnRank(session, argc, argv);
  const int status = !parsed.run            ? parsed.exitStatus
                     : parsed.options.sweep ? RunSweep(session, parsed.options)
                                            : Run(session, parsed.options);
  // mpirun ends every rank once one exits with a failure status: rank 0's
  // output is out before any rank can leave the broadcast.
  std::cout.flush();
  // Every rank ends with rank 0's status, so that mpirun reports it.
  return session.FromLead(status);
}
