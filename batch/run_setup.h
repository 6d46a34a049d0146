#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "batch/batch_options.h"
#include "simulation/parameters.h"
#include "simulation/run.h"

namespace photonsim::batch {

// The user's locale decimal separator, which the set-up page accepts besides '.'.
char LocaleDecimalSeparator();

// The parameters, converted once and checked before any path is traced;
// throws SimulationError naming the options at fault.
Parameters CheckedParameters(const ParameterTexts& texts, char separator);

// The engine's run of the options' paths.
RunOptions RunOptionsOf(const BatchOptions& options);

// Past the lcg generator's period the media, and so the paths, repeat: says so on
// standard error, after `program: `.
void WarnIfMediaRepeat(const BatchOptions& options, const Parameters& parameters, const std::string& program);

// A CSV destination: a file, or standard output for "-", or none for "".
// Checked before any path is traced without truncating it, so that a bad
// second file destroys nothing.
class Destination {
 public:
  explicit Destination(const std::string& name);  // throws SimulationError when it cannot be written
  void Truncate();
  std::ostream* Stream() const;
  bool IsStandardOutput() const;
  void Finish() const;  // throws SimulationError when a write failed

 private:
  std::string name_;
  std::unique_ptr<std::ofstream> file_;
};

// The run's CSV destinations, each checked before any path is traced.
struct RunFiles {
  explicit RunFiles(const BatchOptions& options)
      : perPath(options.perPathFile), histogram(options.histogramFile), exits(options.exitsFile) {}
  void Truncate();
  // Whether any of them is standard output.
  bool OnStandardOutput() const;
  Destination perPath;
  Destination histogram;
  Destination exits;
};

// The per-path and exit rows of a record, to the files that take them.
void WriteRows(const RunFiles& files, const PathRecord& record);

// The end of a run: the histogram written and every file completed, the
// summary (on standard error when a CSV went to standard output), a line on
// the trapped paths if any, and the failure, of a path or of a write,
// reported after `program: `. Returns the exit status.
int FinishRun(const std::string& program, const RunSummary& summary, const RunOptions& run, double cavityL,
              const RunFiles& files, std::optional<std::string> failure);

// "done/total paths, rate, time left" on standard error while it is a
// terminal, at most a few times a second.
class ProgressLine {
 public:
  explicit ProgressLine(std::int64_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();  // a run that failed part way leaves its line open: ends it
  void operator()(std::int64_t done);

 private:
  static constexpr std::chrono::milliseconds Interval{250};
  std::int64_t total_;
  bool shown_;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace photonsim::batch
