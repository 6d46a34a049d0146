// photonsim-mpi: photonsim-batch's run spread over MPI ranks, with the same
// options and the same output, bit for bit.
#include <iostream>
#include <optional>

#include "batch/batch_options.h"
#include "batch/csv_output.h"
#include "batch/run_setup.h"
#include "mpi/lead.h"
#include "mpi/mpi_session.h"
#include "mpi/silenced_output.h"
#include "mpi/worker.h"
#include "simulation/simulation_error.h"

namespace {

using namespace photonsim;
using namespace photonsim::batch;
using namespace photonsim::mpi;

constexpr const char* Program = "photonsim-mpi";

// Records travel to rank 0 only for the files that write them.
bool KeepsRecords(const BatchOptions& options) { return !options.perPathFile.empty() || !options.exitsFile.empty(); }

ParsedCommandLine ParseOnRank(const MpiSession& session, int argc, char** argv) {
  if (session.IsLead()) return ParseCommandLine(argc, argv, Program);
  const SilencedOutput silenced;
  return ParseCommandLine(argc, argv, Program);
}

// Rank 0's run, as photonsim-batch's: the files, the summary and the exit status.
int LeadRun(const BatchOptions& options, const Parameters& parameters, RunFiles& files, int ranks) {
  files.Truncate();
  WarnIfMediaRepeat(options, parameters, Program);
  RunResult result;
  {
    ProgressLine progress(options.paths);
    RowWriter write;
    if (KeepsRecords(options)) write = [&files](const PathRecord& record) { WriteRows(files, record); };
    Lead lead(parameters, RunOptionsOf(options), ranks, write, progress);
    lead.Run();
    result.summary = lead.Merge().Summary();
    result.failure = lead.Merge().Failure();
  }
  return FinishRun(Program, std::move(result), options, parameters, files);
}

int Run(const MpiSession& session, const BatchOptions& options) {
  Parameters parameters;
  std::optional<RunFiles> files;
  int status = 0;
  try {
    parameters = CheckedParameters(options.texts, LocaleDecimalSeparator());
    if (session.IsLead()) files.emplace(options, RunDescription(options, parameters, Program));
  } catch (const SimulationError& error) {
    if (session.IsLead()) std::cerr << Program << ": " << error.what() << '\n';
    status = ExitBadInput;
  }
  // Only rank 0 opens the files, so only it knows whether they can be written.
  status = session.FromLead(status);
  if (status != 0) return status;
  if (session.IsLead()) {
    status = LeadRun(options, parameters, *files, session.Ranks());
  } else {
    Worker(parameters, RunOptionsOf(options), KeepsRecords(options)).Run();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const MpiSession session(argc, argv);
  const ParsedCommandLine parsed = ParseOnRank(session, argc, argv);
  const int status = parsed.run ? Run(session, parsed.options) : parsed.exitStatus;
  // mpirun ends every rank once one exits with a failure status: rank 0's
  // output is out before any rank can leave the broadcast.
  std::cout.flush();
  // Every rank ends with rank 0's status, so that mpirun reports it.
  return session.FromLead(status);
}
