/*
 * Writes the window's paths as the engine's run file and builds the set-up page's parameter file
 * text. SaveRunFile tallies the records into a RunSummary and derives the stopped-by wording from
 * it. It then writes the whole file through RunFile (Create, one Add per record, Finish) under a
 * scratch name beside the target, and renames it over the target at the end. For a run that is not
 * repeatable, the description loses its parameter file and the closing note gives the reason.
 */
#include "ui/run_output.h"

#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "simulation/config/parameter_file.h"
#include "simulation/files/run_file.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/run/run.h"

namespace photonsim {
namespace {

constexpr const char* Program = "photonsim";
constexpr const char* PathLimitCaption = "Number of Monto Carlo Step";
constexpr const char* OwnMedia =
    "; its media follow on from the window's earlier ones (the number of spheres changed, or a path was left "
    "unfinished), so no parameter file repeats them";

RunOptions OptionsOf(const WindowRun& run, std::span<const PathRecord> records) {
  RunOptions options;
  // Records come in path order, so the first one's number starts the run; with no records the run
  // starts at path 0 and counts 0.
  options.first = records.empty() ? 0 : records.front().path;
  options.count = static_cast<std::int64_t>(records.size());
  options.threads = run.threads;
  options.maxScatterings = run.maxScatterings;
  return options;
}

std::vector<Attribute> DescriptionOf(const WindowRun& run, std::span<const PathRecord> records) {
  std::vector<Attribute> description = RunDescription(Program, "", run.parameters, OptionsOf(run, records));
  if (!run.repeatable) {
    // The stored parameter file would not reproduce these paths, so it is dropped; the OwnMedia
    // note written at Finish says why it is absent.
    std::erase_if(description, [](const Attribute& attribute) { return attribute.name == "parameters_toml"; });
  }
  return description;
}

// A name beside `name` that nothing else takes, for the file until it is whole.
std::string ScratchNameBeside(const std::string& name) {
  QTemporaryFile scratch(QString::fromStdString(name) + ".XXXXXX");
  if (!scratch.open()) throw SimulationError("cannot write '" + name + "': " + scratch.errorString().toStdString());
  return scratch.fileName().toStdString();  // removed as `scratch` goes; RunFile writes it anew
}

}  // namespace

std::string SetUpParameterFile(const Parameters& parameters, std::int32_t maxScatterings) {
  RunOptions run;
  // Widened before adding 1; a limit of 1000 asks for 1001 paths.
  run.count = std::int64_t{parameters.pathLimit} + 1;
  run.maxScatterings = maxScatterings;
  return ParameterFileText(parameters, run);
}

void SaveRunFile(const std::string& name, const WindowRun& run, std::span<const PathRecord> records) {
  RunSummary summary;
  for (const PathRecord& record : records) summary.Count(record);
  // A run that reached its limit counts as all traced; any other run counts as stopped.
  const RunEnd end = run.complete ? RunEnd::AllTraced : RunEnd::Stopped;
  const std::string stoppedBy =
      StoppedBy(RunEndWords{end, summary.paths, false, false, PathLimitCaption, "a stop in the window"});
  const std::string scratch = ScratchNameBeside(name);
  {
    RunFile file(scratch);
    file.Create(DescriptionOf(run, records), run.parameters.cavity, run.parameters.absorption.Absorbs());
    for (const PathRecord& record : records) file.Add(record);
    std::vector<Attribute> figures = SummaryAttributes(summary, run.elapsedSeconds);
    figures.push_back({"stopped_by", stoppedBy});
    file.Finish(HistogramsOf(summary), run.parameters.cavity.l, figures,
                {run.complete ? "complete" : "stopped", "stopped by " + stoppedBy + (run.repeatable ? "" : OwnMedia)});
  }
  // errno is read before remove, which may change it; the scratch file is removed and `name` is
  // left untouched.
  if (std::rename(scratch.c_str(), name.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(scratch.c_str());
    throw SimulationError("cannot write '" + name + "': " + reason);
  }
}

}  // namespace photonsim
