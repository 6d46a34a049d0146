#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/batch_options.h"
#include "simulation/files/run_file.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim::batch {

// The user's locale decimal separator, which the set-up page accepts besides '.'.
char LocaleDecimalSeparator();

// The parameters, converted once and checked before any path is traced, the
// count against the generator's cap; throws SimulationError naming the
// options at fault.
Parameters CheckedParameters(const BatchOptions& options, char separator);

// The engine's run of the options' paths.
RunOptions RunOptionsOf(const BatchOptions& options);

// Past the lcg generator's period the media, and so the paths, repeat: says so on
// standard error, after `program: `.
void WarnIfMediaRepeat(const BatchOptions& options, const Parameters& parameters, const std::string& program);

// A CSV destination: a file, or standard output for "-", or none for "".
// Checked before any path is traced without truncating it, so that a bad
// second file destroys nothing. What is written goes out in pieces that end
// at a whole row, so that a process killed part way leaves whole rows, but
// for the last when the kill cuts a write short.
class Destination {
 public:
  explicit Destination(const std::string& name);  // throws SimulationError when it cannot be written
  void Truncate();
  std::ostream* Stream();
  void EndRow();  // sends what is held once it is large
  bool IsStandardOutput() const;
  void Finish();  // throws SimulationError when a write failed

 private:
  static constexpr std::streamoff HeldBytes = 1 << 20;
  void Send();
  std::string name_;
  std::unique_ptr<std::ofstream> file_;
  std::ostringstream held_;
};

// The run's files, each checked before any path is traced.
struct RunFiles {
  // `description` goes into the HDF5 file, if one is asked for; its shares
  // and exits only when `cavity`'s walls reflect or the options absorb.
  RunFiles(const BatchOptions& options, std::vector<Attribute> description, const Cavity& cavity);
  // Empties the CSV files and creates the HDF5 file as the run starts; throws
  // SimulationError when the HDF5 file cannot be written.
  void Truncate();
  // Whether any of them is standard output.
  bool OnStandardOutput() const;
  Destination perPath;
  Destination histogram;
  Destination exits;
  std::unique_ptr<RunFile> hdf5;
  std::vector<Attribute> description;
  Cavity cavity;
  bool absorbs;
};

// The per-path and exit rows of a record, to the files that take them;
// throws SimulationError when the HDF5 file cannot be written.
void WriteRows(RunFiles& files, const PathRecord& record);

// The parameters, the generator and seed, the program's version and the
// command line: what the HDF5 file says of how to make it again.
std::vector<Attribute> RunDescription(const BatchOptions& options, const Parameters& parameters,
                                      const std::string& program);

// How a run went.
struct RunResult {
  RunSummary summary;
  RunEnd end = RunEnd::AllTraced;
  std::optional<std::string> failure;  // of a path or of a write
  int stopSignal = 0;                  // the signal that stopped it, if one did
  double elapsedSeconds = 0.0;
};

// What ended the run, for the summary and the HDF5 file: "the precision
// targets, all met after 51200 paths", "--paths (100000 paths)", ...
std::string StoppedBy(const RunResult& result, const BatchOptions& options);

// Completes the run's HDF5 file: the rest of its paths, the histograms, the
// summary and how the run ended. A write that fails leaves no file, and says
// so in `result.failure`.
void FinishRunFile(RunResult& result, const BatchOptions& options, const Parameters& parameters, RunFile& file);

// The end of a run: the histogram written and every file completed, the
// summary (on standard error when a CSV went to standard output), a line on
// the trapped paths if any, and the failure, of a path or of a write, or the
// signal that stopped it, reported after `program: `. Returns the exit
// status.
int FinishRun(const std::string& program, RunResult result, const BatchOptions& options, const Parameters& parameters,
              RunFiles& files);

// "done/total paths, rate, time left", and each precision target's error
// beside it, on standard error while it is a terminal, at most a few times a
// second; "label: done of total paths, ..." when a label is given.
class ProgressLine {
 public:
  explicit ProgressLine(std::int64_t total, std::vector<PrecisionTarget> targets = {}, std::string label = {});
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();  // a run that failed part way leaves its line open: ends it
  void operator()(std::int64_t done);
  // `summary` of the paths done, for the targets' errors.
  void operator()(std::int64_t done, const RunSummary& summary);

 private:
  void operator()(std::int64_t done, const RunSummary* summary);
  static constexpr std::chrono::milliseconds Interval{250};
  std::int64_t total_;
  std::vector<PrecisionTarget> targets_;
  std::string label_;
  bool shown_;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace photonsim::batch
