/*
 * Connects parsed options to a run. It reads the locale's decimal separator, converts and checks
 * the parameter texts, maps BatchOptions onto RunOptions, and manages the output destinations and
 * the progress line. A Destination opens for appending, is emptied only by Truncate, is written
 * through Stream and is flushed by Finish. FinishRun writes the histogram and flushes every file.
 * It then prints the summary to standard error whenever a CSV holds standard output.
 */
#include "batch/run_setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <locale>
#include <optional>

#include "batch/csv_output.h"
#include "batch/summary_output.h"
#include "simulation/simulation_error.h"

namespace photonsim::batch {
namespace {

constexpr const char* StandardOutputName = "-";

}  // namespace

char LocaleDecimalSeparator() {
  try {
    // std::locale("") takes the environment's locale and throws runtime_error when that name is
    // not available.
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::runtime_error&) {
    return '.';  // the environment names a locale this machine lacks
  }
}

Parameters CheckedParameters(const ParameterTexts& texts, char separator) {
  const Parameters parameters = ConvertParameters(texts, separator);
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters)) {
    // The message names the options as given, for example "--radius -1: " followed by the reason.
    throw SimulationError(OptionsOf(fault->field, texts) + ": " + fault->reason);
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
  run.media.generator = options.generator;
  run.media.seed = options.seed;
  return run;
}

void WarnIfMediaRepeat(const BatchOptions& options, const Parameters& parameters, const std::string& program) {
  // Counts the media drawn up to the last path, including those of the paths skipped by
  // --first-path.
  const auto pathsDrawn = static_cast<std::uint64_t>(options.firstPath + options.paths);
  if (const auto warning = MediaRepeatWarning(RunOptionsOf(options).media, parameters.scatterers, pathsDrawn)) {
    std::cerr << program << ": warning: " << *warning << '\n';
  }
}

Destination::Destination(const std::string& name) : name_(name) {
  // An empty name writes nothing, and "-" writes to std::cout; neither opens a file.
  if (name.empty() || name == StandardOutputName) return;
  // Appending creates the file without discarding its contents, so a run refused later leaves an
  // existing file as it was.
  file_ = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::app);
  if (!*file_) throw SimulationError("cannot write '" + name + "': " + std::strerror(errno));
}

void Destination::Truncate() {
  if (!file_) return;
  file_->close();
  file_->open(name_, std::ios::out | std::ios::trunc);
}

std::ostream* Destination::Stream() const {
  if (name_.empty()) return nullptr;
  return file_ ? file_.get() : &std::cout;
}

bool Destination::IsStandardOutput() const { return name_ == StandardOutputName; }

void Destination::Finish() const {
  std::ostream* out = Stream();
  // Flushing is where buffered write errors come to light.
  if (out && !out->flush()) throw SimulationError("cannot write '" + name_ + "'");
}

void RunFiles::Truncate() {
  perPath.Truncate();
  histogram.Truncate();
  exits.Truncate();
  // Headers are written only after truncation, so each file starts with exactly one header.
  if (std::ostream* rows = perPath.Stream()) WritePerPathHeader(*rows);
  if (std::ostream* rows = exits.Stream()) WriteExitsHeader(*rows);
}

bool RunFiles::OnStandardOutput() const {
  return perPath.IsStandardOutput() || histogram.IsStandardOutput() || exits.IsStandardOutput();
}

void WriteRows(const RunFiles& files, const PathRecord& record) {
  if (std::ostream* rows = files.perPath.Stream()) WritePerPathRow(*rows, record);
  if (std::ostream* rows = files.exits.Stream()) WriteExitRows(*rows, record);
}

int FinishRun(const std::string& program, const RunSummary& summary, const RunOptions& run, double cavityL,
              const RunFiles& files, std::optional<std::string> failure) {
  try {
    if (std::ostream* out = files.histogram.Stream()) WriteHistogramCsv(*out, HistogramsOf(summary), cavityL);
    files.perPath.Finish();
    files.histogram.Finish();
    files.exits.Finish();
  } catch (const SimulationError& error) {
    if (!failure) failure = error.what();
  }
  // Keeps the summary out of a CSV going to standard output.
  WriteSummary(files.OnStandardOutput() ? std::cerr : std::cout, summary);
  if (summary.trapped > 0) {
    std::cerr << program << ": " << summary.trapped << " of " << summary.paths << " paths trapped: they reached "
              << run.maxScatterings << " reflections off spheres and walls (--max-scatterings) and count in no mean\n";
  }
  if (!failure) return 0;
  std::cerr << program << ": " << *failure << '\n';
  return ExitRunFailed;
}

// The line is drawn only when standard error is a terminal.
ProgressLine::ProgressLine(std::int64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  if (open_) std::cerr << '\n';
}

void ProgressLine::operator()(std::int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most once per Interval, except that the final count is always drawn.
  if (!shown_ || (done < total_ && now - last_ < Interval)) return;
  last_ = now;
  // open_ means the line still lacks its newline, which the destructor then supplies.
  open_ = done < total_;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::cerr << '\r' << done << '/' << total_ << " paths";
  if (seconds > 0) {
    const double rate = static_cast<double>(done) / seconds;
    std::cerr << ", " << static_cast<std::int64_t>(rate) << " paths/s, "
              << static_cast<std::int64_t>(static_cast<double>(total_ - done) / rate) << " s left";
  }
  // The trailing spaces cover what a longer earlier line left behind after '\r'.
  std::cerr << (open_ ? "   " : "\n") << std::flush;
}

}  // namespace photonsim::batch
