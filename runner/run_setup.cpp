/*
 * Turns batch options into checked parameters and engine run options, manages the CSV and HDF5
 * destinations a run writes to, reports how a run ended, and draws a progress line on standard
 * error. Destination holds rows in a string buffer and sends them to its file or standard output
 * at EndRow once the buffer is large, and at Finish. RunFiles groups three Destinations with an
 * optional HDF5 file and expects this order: construction, which opens each CSV file without
 * emptying it, then Truncate as the run starts, WriteRows once per path, and FinishRun. FinishRun
 * records write errors in RunResult::failure and returns an exit status instead of throwing them.
 */
#include "runner/run_setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <locale>
#include <optional>

#include "runner/csv_output.h"
#include "runner/stop_signals.h"
#include "runner/summary_output.h"
#include "simulation/config/parameter_list.h"
#include "simulation/medium/lazy_layout.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

namespace photonsim::batch {
namespace {

constexpr const char* StandardOutputName = "-";

}  // namespace

char LocaleDecimalSeparator() {
  try {
    // std::locale("") builds the locale that the environment names, and it throws
    // std::runtime_error when that name is not valid, so the separator falls back to '.'.
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::runtime_error&) {
    return '.';  // the environment names a locale this machine lacks
  }
}

Parameters CheckedParameters(const BatchOptions& options, char separator) {
  const ParameterTexts& texts = options.texts;
  Parameters parameters;
  try {
    // A conversion error carries the page text that failed; the lookup below maps that text back
    // to an option name when one matches, and otherwise the message goes out without a prefix.
    parameters = ConvertParameters(texts, separator, CountReading::Runner);
  } catch (const ParameterTextError& error) {
    const ParameterInfo* parameter = ParameterOfPageText(error.text());
    throw SimulationError((parameter ? OptionName(*parameter) + ": " : std::string()) + error.what());
  }
  // The scatterer cap depends on the chosen generator, so the same count can pass with one
  // generator and fail with another.
  const ScattererCap cap = ScattererCapOf(options.generator);
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters, cap)) {
    throw SimulationError(OptionsOf(fault->field, texts) + ": " + fault->reason);
  }
  // Source and absorption come from the options, not the texts, so they are set after the text
  // check and before the source check, which reads them from `parameters`.
  parameters.source = options.source;
  parameters.absorption = options.absorption;
  if (const std::optional<SourceFault> fault = FindSourceFault(parameters)) {
    throw SimulationError(OptionName(*FindParameter(fault->key)) + ": " + fault->reason);
  }
  if (options.generator == Generator::Lazy) {
    if (const std::optional<ParameterFault> fault = LazyMediumFault(parameters)) {
      throw SimulationError(OptionsOf(fault->field, texts) + ": " + fault->reason);
    }
  }
  return parameters;
}

RunOptions RunOptionsOf(const BatchOptions& options) {
  RunOptions run;
  run.first = options.firstPath;
  run.count = options.paths;
  run.threads = options.threads;
  run.search = options.search;
  run.maxScatterings = options.maxScatterings;
  run.until = options.until;
  run.media.generator = options.generator;
  run.media.seed = options.seed;
  return run;
}

void WarnIfMediaRepeat(const BatchOptions& options, const Parameters& parameters, const std::string& program) {
  // Counts every path index up to the last one traced, not only this run's paths: with firstPath
  // 1000 and paths 500 it is 1500.
  const auto pathsDrawn = static_cast<std::uint64_t>(options.firstPath + options.paths);
  const auto entryDraws = static_cast<std::uint64_t>(EntryDrawCount(parameters.source.kind));
  if (const auto warning =
          MediaRepeatWarning(RunOptionsOf(options).media, parameters.scatterers, pathsDrawn, entryDraws)) {
    std::cerr << program << ": warning: " << *warning << '\n';
  }
}

Destination::Destination(const std::string& name) : name_(name) {
  // An empty name means no output and "-" means standard output; in both cases no file is opened,
  // file_ stays null, and Send writes to std::cout.
  if (name.empty() || name == StandardOutputName) return;
  // Append mode tests that the file can be written without discarding what it holds; only Truncate
  // empties it.
  file_ = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::app);
  if (!*file_) throw SimulationError("cannot write '" + name + "': " + std::strerror(errno));
}

void Destination::Truncate() {
  if (!file_) return;
  file_->close();
  file_->open(name_, std::ios::out | std::ios::trunc);
}

std::ostream* Destination::Stream() {
  // A null result tells callers to skip formatting rows at all. Standard output and files both
  // collect rows in held_.
  if (name_.empty()) return nullptr;
  return &held_;
}

void Destination::EndRow() {
  // Callers format a whole row into held_ before calling EndRow, so each send ends at a row
  // boundary. With HeldBytes = 1 << 20, a send happens once 1048576 or more bytes are held.
  if (held_.tellp() >= HeldBytes) Send();
}

void Destination::Send() {
  std::ostream& out = file_ ? *file_ : std::cout;
  // The rvalue str() moves the buffer out instead of copying it; the reset below leaves held_
  // empty for the next rows in either case.
  const std::string text = std::move(held_).str();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The flush after each piece sends the whole rows out now rather than when the file closes.
  out.flush();
  held_.str(std::string());
}

bool Destination::IsStandardOutput() const { return name_ == StandardOutputName; }

void Destination::Finish() {
  if (name_.empty()) return;
  Send();
  // A failed write leaves the stream's failbit or badbit set, and later writes do not clear it, so
  // this single test after the last send catches a failure anywhere in the run.
  if (!(file_ ? *file_ : std::cout)) throw SimulationError("cannot write '" + name_ + "'");
}

RunFiles::RunFiles(const BatchOptions& options, std::vector<Attribute> description, const Cavity& cavity)
    : perPath(options.perPathFile),
      histogram(options.histogramFile),
      exits(options.exitsFile),
      description(std::move(description)),
      cavity(cavity),
      absorbs(options.absorption.Absorbs()) {
  if (!options.hdf5File.empty()) hdf5 = std::make_unique<RunFile>(options.hdf5File);
}

void RunFiles::Truncate() {
  perPath.Truncate();
  histogram.Truncate();
  exits.Truncate();
  // The headers go into the held buffers right after truncation, so each CSV starts with its
  // header even when no path is written.
  if (std::ostream* rows = perPath.Stream()) WritePerPathHeader(*rows);
  if (std::ostream* rows = exits.Stream()) WriteExitsHeader(*rows);
  if (hdf5) hdf5->Create(description, cavity, absorbs);
}

bool RunFiles::OnStandardOutput() const {
  // When any CSV goes to standard output, FinishRun writes the summary to standard error so that
  // it does not mix with the rows.
  return perPath.IsStandardOutput() || histogram.IsStandardOutput() || exits.IsStandardOutput();
}

void WriteRows(RunFiles& files, const PathRecord& record) {
  if (std::ostream* rows = files.perPath.Stream()) {
    WritePerPathRow(*rows, record);
    files.perPath.EndRow();
  }
  if (std::ostream* rows = files.exits.Stream()) {
    WriteExitRows(*rows, record);
    files.exits.EndRow();
  }
  // This Add can throw SimulationError after the CSV rows of the same record are already held.
  if (files.hdf5) files.hdf5->Add(record);
}

std::vector<Attribute> RunDescription(const BatchOptions& options, const Parameters& parameters,
                                      const std::string& program) {
  return photonsim::RunDescription(program, options.commandLine, parameters, RunOptionsOf(options));
}

std::string StoppedBy(const RunResult& result, const BatchOptions& options) {
  // Targets count as unmet only when some were given and not all of them hold for the final
  // summary.
  const bool targetsUnmet = !options.until.empty() && !AllMet(options.until, result.summary);
  return photonsim::StoppedBy(RunEndWords{result.end, result.summary.paths, targetsUnmet, result.failure.has_value(),
                                          "--paths", SignalName(result.stopSignal)});
}

namespace {

RunStatus StatusOf(const RunResult& result, const std::string& stoppedBy) {
  // A failure comes before a stop, so a run that both failed and was stopped by a signal reports
  // "failed".
  if (result.failure) return {"failed", *result.failure};
  if (result.end == RunEnd::Stopped) return {"stopped", "stopped by " + stoppedBy};
  return {"complete", "stopped by " + stoppedBy};
}

}  // namespace

void FinishRunFile(RunResult& result, const BatchOptions& options, const Parameters& parameters, RunFile& file) {
  const std::string stoppedBy = StoppedBy(result, options);
  std::vector<Attribute> figures = SummaryAttributes(result.summary, result.elapsedSeconds);
  figures.push_back({"stopped_by", stoppedBy});
  try {
    file.Finish(HistogramsOf(result.summary), parameters.cavity.l, figures, StatusOf(result, stoppedBy));
  } catch (const SimulationError& error) {
    // A write that failed during the run is the run's failure already.
    const bool known = result.failure == std::string(error.what());
    const std::string message = (known ? "" : std::string(error.what()) + "; ") + "no HDF5 file was written";
    result.failure = result.failure ? *result.failure + "; " + message : message;
  }
}

int FinishRun(const std::string& program, RunResult result, const BatchOptions& options, const Parameters& parameters,
              RunFiles& files) {
  const RunSummary& summary = result.summary;
  try {
    if (std::ostream* out = files.histogram.Stream()) {
      WriteHistogramCsv(*out, HistogramsOf(summary), parameters.cavity.l);
    }
    files.perPath.Finish();
    files.histogram.Finish();
    files.exits.Finish();
  } catch (const SimulationError& error) {
    // Only the first failure is kept: a CSV write error is recorded only when the run had no
    // failure yet.
    if (!result.failure) result.failure = error.what();
  }
  // The HDF5 file is finished after the CSV files, so a CSV write failure is already in
  // result.failure and goes into the status that the file records.
  if (files.hdf5) FinishRunFile(result, options, parameters, *files.hdf5);
  std::ostream& out = files.OnStandardOutput() ? std::cerr : std::cout;
  WriteSummary(out, summary);
  if (!options.until.empty()) WritePrecision(out, options.until, summary, StoppedBy(result, options));
  // The trapped-path notice goes to standard error whether or not the run failed.
  if (summary.trapped > 0) {
    std::cerr << program << ": " << summary.trapped << " of " << summary.paths << " paths trapped: they reached "
              << options.maxScatterings
              << " reflections off spheres and walls (--max-scatterings) and count in no mean\n";
  }
  if (result.failure) {
    std::cerr << program << ": " << *result.failure << '\n';
    return ExitRunFailed;
  }
  if (result.end == RunEnd::Stopped) {
    std::cerr << program << ": stopped by " << SignalName(result.stopSignal) << " after " << summary.paths
              << " paths: the files hold "
              << (summary.paths == 0 ? "no path"
                                     : "paths " + std::to_string(options.firstPath) + " to " +
                                           std::to_string(options.firstPath + summary.paths - 1))
              << '\n';
    // The signal number is added to the base status, so SIGINT (2) gives ExitStoppedBySignal + 2.
    return ExitStoppedBySignal + result.stopSignal;
  }
  return 0;
}

ProgressLine::ProgressLine(std::int64_t total, std::vector<PrecisionTarget> targets, std::string label)
    : total_(total),
      targets_(std::move(targets)),
      label_(label.empty() ? label : label + ": "),
      shown_(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  if (open_) std::cerr << '\n';
}

void ProgressLine::operator()(std::int64_t done) { (*this)(done, nullptr); }

void ProgressLine::operator()(std::int64_t done, const RunSummary& summary) { (*this)(done, &summary); }

void ProgressLine::operator()(std::int64_t done, const RunSummary* summary) {
  const auto now = std::chrono::steady_clock::now();
  // Draws at most once per Interval (250 ms). A call with done at or past total always draws, so
  // the line ends complete. Because last_ starts at the clock's epoch, the first call draws too.
  if (!shown_ || (done < total_ && now - last_ < Interval)) return;
  last_ = now;
  // open_ stays true while paths remain; the final call ends the line with a newline instead of
  // padding.
  open_ = done < total_;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // A sweep's line reads "point 3 of 6, l = 200: 41234 of 100001 paths".
  std::cerr << '\r' << label_ << done << (label_.empty() ? "/" : " of ") << total_ << " paths";
  if (seconds > 0) {
    // For example, 41234 paths done in 10 s give a rate of 4123 paths/s, and with a total of
    // 100001 the time left is 58767 / 4123.4, which prints as 14 s.
    const double rate = static_cast<double>(done) / seconds;
    std::cerr << ", " << static_cast<std::int64_t>(rate) << " paths/s, "
              << static_cast<std::int64_t>(static_cast<double>(total_ - done) / rate) << " s left";
  }
  if (summary) {
    for (const PrecisionTarget& target : targets_) {
      // Only a target's text before its first ':' is shown. A text with no ':' is shown whole,
      // because find returns npos and substr then takes everything.
      std::cerr << ", " << target.text.substr(0, target.text.find(':')) << ' ' << ErrorBesideTarget(target, *summary);
    }
  }
  // The three spaces overwrite the tail of a previous, longer line on the same terminal row.
  std::cerr << (open_ ? "   " : "\n") << std::flush;
}

}  // namespace photonsim::batch
