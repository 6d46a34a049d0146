#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "simulation/parameters/parameters.h"
#include "simulation/path/path_tracer.h"
#include "simulation/run/histogram_csv.h"
#include "simulation/run/run.h"
#include "simulation/run/run_summary.h"

namespace photonsim {

// A named value stored with a run file, so that the file alone says how it
// was made and what came of it.
using AttributeValue =
    std::variant<std::int64_t, std::uint64_t, double, std::string, std::vector<std::int64_t>, std::vector<double>>;
struct Attribute {
  std::string name;
  AttributeValue value;
};

// How the run the file holds ended; "complete" only for one that traced
// every path it was to trace, or stopped at its precision targets.
struct RunStatus {
  std::string state;   // "complete", "stopped" or "failed"
  std::string detail;  // what stopped it, or the failure's message
};

// A column of a table, one value a row.
struct Column {
  std::string name;
  std::variant<std::vector<std::int64_t>, std::vector<double>> values;
};

class SharedRunFile;

// Every result of a run in one HDF5 file: a dataset a column of the
// per-path table and, when walls reflect, of its shares and of the exits, written a chunk at a time as the run
// goes; the histograms; the summary and the description as attributes.
// The file is written under a temporary name beside its own and renamed
// only when finished, so that an interrupted or failed write leaves nothing
// under the name that could pass for a finished run.
class RunFile {
 public:
  // Checks that the file can be created, before any path is traced; throws
  // SimulationError when it cannot.
  explicit RunFile(const std::string& name);
  // The run's results in group `group` of `file`, laid out as a file's
  // root; `file` must be created first and outlive it.
  RunFile(SharedRunFile& file, const std::string& group);
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;
  ~RunFile();  // unfinished: removes what it wrote, or leaves it to the shared file

  // Creates the file with its description, as the run starts, removing an
  // earlier file of the name; the shares and the exits only when `cavity`'s
  // walls reflect or the run `absorbs`, and only then their absorbed shares
  // and the exits' scatterings. Throws SimulationError when a write fails (a
  // full disk), as do the others.
  void Create(const std::vector<Attribute>& description, const Cavity& cavity, bool absorbs = false);
  void Add(const PathRecord& record);
  // Writes the rest of the table, the histograms, the summary and the
  // status, and gives the file its name (in a shared file: closes the
  // group); throws SimulationError when a write fails, leaving no file.
  void Finish(const FaceHistograms& histograms, double cavityL, const std::vector<Attribute>& summary,
              const RunStatus& status);
  const std::string& Name() const { return name_; }

 private:
  class Table;
  void Append(const PathRecord& record);
  void Complete(const FaceHistograms& histograms, double cavityL, const std::vector<Attribute>& summary,
                const RunStatus& status);
  void Fail(const std::string& message);  // and the shared file, if any
  std::string name_;
  std::string written_;     // the temporary name, or the name itself for a device
  std::int64_t file_ = -1;  // the file, or the group in a shared file
  SharedRunFile* shared_ = nullptr;
  std::string group_;
  std::unique_ptr<Table> paths_;
  std::unique_ptr<Table> shares_;  // with walls that reflect
  std::unique_ptr<Table> exits_;
  bool absorbs_ = false;  // the absorbed shares and the exits' scatterings are kept
  bool finished_ = false;
  std::optional<std::string> failure_;  // of the first write that failed
};

// Several runs in one HDF5 file, a RunFile each in a group of its own,
// beside attributes of the whole and a table, a dataset a column. Written
// under a temporary name beside its own and renamed when finished, as a
// RunFile is; a write that failed in any of its runs leaves no file.
class SharedRunFile {
 public:
  // Checks that the file can be created; throws SimulationError when not.
  explicit SharedRunFile(const std::string& name);
  SharedRunFile(const SharedRunFile&) = delete;
  SharedRunFile& operator=(const SharedRunFile&) = delete;
  ~SharedRunFile();  // unfinished: removes what it wrote

  // Creates the file with `attributes` at its root, removing an earlier
  // file of the name; throws SimulationError when a write fails.
  void Create(const std::vector<Attribute>& attributes);
  // Writes `columns` into the group `table` and the status, and gives the
  // file its name; throws SimulationError when a write fails, leaving no file.
  void Finish(const std::string& table, const std::vector<Column>& columns, const RunStatus& status);

 private:
  friend class RunFile;
  std::string name_;
  std::string written_;
  std::int64_t file_ = -1;
  bool finished_ = false;
  std::optional<std::string> failure_;
};

// The program, its version and `commandLine`, the call that made a file.
std::vector<Attribute> ProgramAttributes(const std::string& program, const std::string& commandLine);

// What a run file says of how to make it again: `program`, the version,
// `commandLine` (the call that made it), the parameters and the run's options.
std::vector<Attribute> RunDescription(const std::string& program, const std::string& commandLine,
                                      const Parameters& parameters, const RunOptions& run);

// What keeps `name` from naming a run file: "-", which names standard
// output for the CSVs, cannot take HDF5, which seeks back in its file.
std::optional<std::string> FaultOfRunFileName(const std::string& name);

// The text of a parameter file, or of the parameters a run file was made
// with (its attribute parameters_toml); throws SimulationError naming the
// file when it cannot be read, or is an HDF5 file but no readable run file.
std::string ParameterFileTextOf(const std::string& name);

// The parameters the HDF5 run file `name` was made with; throws as
// ParameterFileTextOf does.
std::string ParametersTomlOf(const std::string& name);

// The summary's figures as attributes, by the names the module's summary uses.
std::vector<Attribute> SummaryAttributes(const RunSummary& summary, double elapsedSeconds);

}  // namespace photonsim
