#include "ui/run_output.h"

#include "simulation/parameter_file.h"
#include "simulation/run.h"
#include "simulation/run_file.h"

namespace photonsim {
namespace {

constexpr const char* Program = "photonsim";
constexpr const char* PathLimitCaption = "Number of Monto Carlo Step";

RunOptions OptionsOf(const WindowRun& run, std::span<const PathRecord> records) {
  RunOptions options;
  options.first = records.empty() ? 0 : records.front().path;
  options.count = static_cast<std::int64_t>(records.size());
  options.threads = run.threads;
  options.maxScatterings = run.maxScatterings;
  return options;
}

}  // namespace

std::string SetUpParameterFile(const Parameters& parameters, std::int32_t maxScatterings) {
  RunOptions run;
  run.count = std::int64_t{parameters.pathLimit} + 1;
  run.maxScatterings = maxScatterings;
  return ParameterFileText(parameters, run);
}

void SaveRunFile(const std::string& name, const WindowRun& run, std::span<const PathRecord> records) {
  RunSummary summary;
  for (const PathRecord& record : records) summary.Count(record);
  const RunEnd end = run.complete ? RunEnd::AllTraced : RunEnd::Stopped;
  const std::string stoppedBy =
      StoppedBy(RunEndWords{end, summary.paths, false, false, PathLimitCaption, "a stop in the window"});
  RunFile file(name);
  file.Create(RunDescription(Program, "", run.parameters, OptionsOf(run, records)), run.parameters.cavity);
  for (const PathRecord& record : records) file.Add(record);
  std::vector<Attribute> figures = SummaryAttributes(summary, run.elapsedSeconds);
  figures.push_back({"stopped_by", stoppedBy});
  file.Finish(HistogramsOf(summary), run.parameters.cavity.l, figures,
              {run.complete ? "complete" : "stopped", "stopped by " + stoppedBy});
}

}  // namespace photonsim
