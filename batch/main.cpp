// photonsim-batch: the statistics of an automatic run, without a window.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <optional>

#include "batch/batch_options.h"
#include "batch/csv_output.h"
#include "batch/summary_output.h"
#include "simulation/random_source.h"
#include "simulation/run.h"
#include "simulation/simulation_error.h"

namespace {

using namespace photonsim;
using namespace photonsim::batch;

constexpr const char* StandardOutputName = "-";

// The user's locale decimal separator, which the set-up page accepts besides '.'.
char LocaleDecimalSeparator() {
  try {
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::runtime_error&) {
    return '.';  // the environment names a locale this machine lacks
  }
}

// A CSV destination: a file, or standard output. Checked before any path is
// traced without truncating it, so that a bad second file destroys nothing.
class Destination {
 public:
  explicit Destination(const std::string& name) : name_(name) {
    if (name.empty() || name == StandardOutputName) return;
    file_ = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::app);
    if (!*file_) throw SimulationError("cannot write '" + name + "': " + std::strerror(errno));
  }
  void truncate() {
    if (!file_) return;
    file_->close();
    file_->open(name_, std::ios::out | std::ios::trunc);
  }
  std::ostream* stream() const {
    if (name_.empty()) return nullptr;
    return file_ ? file_.get() : &std::cout;
  }
  bool isStandardOutput() const { return name_ == StandardOutputName; }
  void finish() const {
    std::ostream* out = stream();
    if (out && !out->flush()) throw SimulationError("cannot write '" + name_ + "'");
  }

 private:
  std::string name_;
  std::unique_ptr<std::ofstream> file_;
};

// "done/total paths, rate, time left" on standard error, at most a few times a second.
class ProgressLine {
 public:
  explicit ProgressLine(std::int64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // A run that failed part way leaves its line open: end it.
  ~ProgressLine() {
    if (open_) std::cerr << '\n';
  }
  void operator()(std::int64_t done) {
    const auto now = std::chrono::steady_clock::now();
    if (!shown_ || (done < total_ && now - last_ < Interval)) return;
    last_ = now;
    open_ = done < total_;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::cerr << '\r' << done << '/' << total_ << " paths";
    if (seconds > 0) {
      const double rate = static_cast<double>(done) / seconds;
      std::cerr << ", " << static_cast<std::int64_t>(rate) << " paths/s, "
                << static_cast<std::int64_t>(static_cast<double>(total_ - done) / rate) << " s left";
    }
    std::cerr << (open_ ? "   " : "\n") << std::flush;
  }

 private:
  static constexpr std::chrono::milliseconds Interval{250};
  std::int64_t total_;
  bool shown_;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

// Past the generator's period the media, and so the paths, repeat.
void WarnIfMediaRepeat(const BatchOptions& options, const Parameters& parameters) {
  const std::uint64_t drawsPerPath = DrawsPerScatterer * static_cast<std::uint64_t>(parameters.scatterers);
  if (drawsPerPath == 0 || static_cast<std::uint64_t>(options.paths) <= RandomPeriod / drawsPerPath) return;
  std::cerr << "photonsim-batch: warning: " << options.paths << " paths draw more than 2^32 random numbers, the "
            << "generator's period; media repeat after " << RandomPeriod / drawsPerPath
            << " paths, so later paths are not independent\n";
}

// The parameters, converted once and checked before any path is traced.
Parameters CheckedParameters(const ParameterTexts& texts, char separator) {
  const Parameters parameters = ConvertParameters(texts, separator);
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters)) {
    throw SimulationError(OptionsOf(fault->field, texts) + ": " + fault->reason);
  }
  return parameters;
}

int Run(const BatchOptions& options) {
  Parameters parameters;
  std::optional<Destination> perPath, histogram;
  try {
    parameters = CheckedParameters(options.texts, LocaleDecimalSeparator());
    perPath.emplace(options.perPathFile);
    histogram.emplace(options.histogramFile);
  } catch (const SimulationError& error) {
    std::cerr << "photonsim-batch: " << error.what() << '\n';
    return ExitBadInput;
  }
  perPath->truncate();
  histogram->truncate();
  WarnIfMediaRepeat(options, parameters);

  RunSummary summary;
  std::optional<std::string> failure;
  {
    ProgressLine progress(options.paths);
    std::ostream* rows = perPath->stream();
    if (rows) WritePerPathHeader(*rows);
    const PathConsumer consume = [&](const PathRecord& record) {
      if (rows) WritePerPathRow(*rows, record);
      progress(record.path + 1);
      return true;
    };
    RunOptions run;
    run.count = options.paths;
    run.threads = options.threads;
    run.search = options.search;
    try {
      RunPaths(parameters, run, summary, consume);
    } catch (const PathError& error) {
      failure = "path " + std::to_string(error.path()) + ": " + error.what();
    }
  }
  try {
    if (std::ostream* out = histogram->stream()) WriteHistogram(*out, summary.histogram, parameters.cavity.l);
    perPath->finish();
    histogram->finish();
  } catch (const SimulationError& error) {
    if (!failure) failure = error.what();
  }
  const bool csvOnStandardOutput = perPath->isStandardOutput() || histogram->isStandardOutput();
  WriteSummary(csvOnStandardOutput ? std::cerr : std::cout, summary);
  if (failure) {
    std::cerr << "photonsim-batch: " << *failure << '\n';
    return ExitRunFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.run) return parsed.exitStatus;
  return Run(parsed.options);
}
