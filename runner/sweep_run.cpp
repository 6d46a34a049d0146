/*
 * Runs a parameter sweep as a series of single runs, one per point, and gathers their summaries
 * into one table. SweepPoints checks every swept text and builds each point's own options and
 * checked parameters before any path is traced, so a bad point stops the sweep early. SweepRun
 * expects Start once, then BeginPoint, Write for each path and EndPoint for each point in turn,
 * then Finish. A requested HDF5 file is shared: each point writes its own group "point_<index>"
 * through a RunFile over it, and Finish adds the "sweep" table group and the status. The CSV table
 * rows collect in rows_ and are written only at Finish.
 */
#include "runner/sweep_run.h"

#include <iostream>
#include <utility>

#include "runner/stop_signals.h"
#include "runner/summary_output.h"
#include "simulation/config/parameter_list.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim::batch {
namespace {

// The group of a point's run, and the one of the table.
std::string GroupOf(std::size_t point) { return "point_" + std::to_string(point); }
constexpr const char* TableGroup = "sweep";

// The point's parameters as its separate run converts and checks them.
Parameters PointParameters(const BatchOptions& options, char separator, const std::string& name) {
  try {
    // The point's name is put in front of the error so the message says which point is at fault,
    // for example "--sweep: l = 200: ...".
    return CheckedParameters(options, separator);
  } catch (const SimulationError& error) {
    throw SimulationError("--sweep: " + name + ": " + error.what());
  }
}

// Sets the point's number of spheres to keep the density of `given`.
void HoldDensity(SweepPoint& point, const Parameters& given, char separator) {
  const ParameterInfo& scatterers = *FindParameter("scatterers");
  // The point's parameters at its swept size, with the sphere count not yet changed, give the box
  // that the density is scaled to.
  const Parameters sized = PointParameters(point.options, separator, point.name);
  const std::string count = SweepValueText(scatterers, DensityHeldCount(given, sized));
  const ScattererCap cap = ScattererCapOf(point.options.generator);
  // The derived count is checked against the generator's cap like a typed count, since a larger
  // box can push it past the cap.
  if (const std::optional<std::string> fault = FaultOfText(scatterers, count, cap)) {
    throw SimulationError("--sweep: " + point.name + ": --hold density gives " + count + " spheres: " + *fault);
  }
  // Replacing the text means the PointParameters call in SweepPoints converts the density-held
  // count.
  point.options.texts.scatterers = count;
}

// The table, a dataset a column.
std::vector<Column> ColumnsOf(const std::vector<std::vector<SweepCell>>& rows) {
  std::vector<Column> columns;
  const std::span<const std::string_view> names = SweepTableColumns();
  for (std::size_t i = 0; i < names.size(); ++i) {
    Column column{std::string(names[i]), std::vector<double>()};
    // A column's type comes from the first row's cell: std::int64_t cells give an integer dataset
    // and anything else gives doubles. With no rows, every column is an empty double column.
    if (!rows.empty() && std::holds_alternative<std::int64_t>(rows.front()[i])) {
      column.values = std::vector<std::int64_t>();
    }
    for (const std::vector<SweepCell>& row : rows) {
      // Every row's cell must hold the type chosen from the first row, or std::get throws
      // std::bad_variant_access.
      std::visit([&column](auto cell) { std::get<std::vector<decltype(cell)>>(column.values).push_back(cell); },
                 row[i]);
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace

std::vector<SweepPoint> SweepPoints(const BatchOptions& options, char separator) {
  const Sweep& sweep = *options.sweep;
  const ScattererCap cap = ScattererCapOf(options.generator);
  for (const std::string& text : sweep.texts) {
    // Every swept text is checked before any conversion, so a bad value is reported with its own
    // text rather than as a point.
    if (const std::optional<std::string> fault = FaultOfText(*sweep.parameter, text, cap)) {
      throw SimulationError("--sweep: " + std::string(sweep.parameter->key) + " = " + text + ": " + *fault);
    }
  }
  // Held density starts from the box as given; else the swept value as
  // given is never run, and the first point's stands in for it, so that a
  // source that fits only at the points' sizes is taken.
  BatchOptions base = options;
  if (!options.holdDensity) *SetUpText(base.texts, *sweep.parameter) = sweep.texts.front();
  // This also stops the whole sweep early when the base options themselves do not convert or
  // check.
  const Parameters given = CheckedParameters(base, separator);
  std::vector<SweepPoint> points;
  for (std::size_t i = 0; i < sweep.values.size(); ++i) {
    SweepPoint point{sweep.values[i], std::string(sweep.parameter->key) + " = " + sweep.texts[i], options, {}};
    // Clearing the sweep leaves each point's options describing a single run.
    point.options.sweep.reset();
    *SetUpText(point.options.texts, *sweep.parameter) = sweep.texts[i];
    // Density is held before the point's parameters are converted, so they use the new sphere
    // count.
    if (options.holdDensity) HoldDensity(point, given, separator);
    point.parameters = PointParameters(point.options, separator, point.name);
    points.push_back(std::move(point));
  }
  return points;
}

SweepRun::SweepRun(std::string program, const BatchOptions& options, std::vector<SweepPoint> points)
    : program_(std::move(program)),
      commandLine_(options.commandLine),
      sweep_(*options.sweep),
      holdDensity_(options.holdDensity),
      points_(std::move(points)),
      table_(options.sweepTableFile) {
  if (!options.hdf5File.empty()) hdf5_ = std::make_unique<SharedRunFile>(options.hdf5File);
}

int SweepRun::Start() {
  // The table is emptied and its header written as the sweep starts, whether or not an HDF5 file
  // is used.
  table_.Truncate();
  if (std::ostream* out = table_.Stream()) WriteSweepTableHeader(*out);
  if (!hdf5_) return 0;
  std::vector<Attribute> attributes = ProgramAttributes(program_, commandLine_);
  attributes.push_back({"sweep_parameter", std::string(sweep_.parameter->key)});
  attributes.push_back({"sweep_values", sweep_.values});
  attributes.push_back({"hold", std::string(holdDensity_ ? "density" : "none")});
  try {
    hdf5_->Create(attributes);
  } catch (const SimulationError& error) {
    // A failure to create the shared file ends the sweep before any point, with ExitRunFailed.
    std::cerr << program_ << ": " << error.what() << "; no HDF5 file was written\n";
    return ExitRunFailed;
  }
  return 0;
}

std::string SweepRun::PointLabel(std::size_t point) const {
  return "point " + std::to_string(point + 1) + " of " + std::to_string(points_.size()) + ", " + points_[point].name;
}

std::optional<std::string> SweepRun::BeginPoint(std::size_t point) {
  // current_ names the point for EndPoint and Status, so each point must be ended before the next
  // is begun.
  current_ = point;
  const SweepPoint& run = points_[point];
  // The point's name goes into the prefix, so each point's repeat warning says which point it
  // concerns.
  WarnIfMediaRepeat(run.options, run.parameters, program_ + ": " + run.name);
  if (!hdf5_) return std::nullopt;
  pointFile_ = std::make_unique<RunFile>(*hdf5_, GroupOf(point));
  try {
    pointFile_->Create(RunDescription(run.options, run.parameters, program_), run.parameters.cavity,
                       run.parameters.absorption.Absorbs());
  } catch (const SimulationError& error) {
    // The error is returned, not thrown. pointFile_ stays set, so EndPoint still passes it to
    // FinishRunFile.
    return error.what();
  }
  return std::nullopt;
}

void SweepRun::Write(const PathRecord& record) {
  if (pointFile_) pointFile_->Add(record);
}

bool SweepRun::EndPoint(RunResult result) {
  const SweepPoint& point = points_[current_];
  // Finishing the file first puts any HDF5 write failure into result.failure, which last_ keeps
  // and which makes this point end the sweep.
  if (pointFile_) FinishRunFile(result, point.options, point.parameters, *pointFile_);
  pointFile_.reset();
  rows_.push_back(SweepTableRow(point.value, point.parameters, result.summary));
  // When the table goes to standard output, the point lines go to standard error so they stay out
  // of the CSV.
  std::ostream& out = table_.IsStandardOutput() ? std::cerr : std::cout;
  // With density held, the sphere count differs from point to point, so it is shown after the
  // name.
  const std::string spheres = " (" + std::to_string(point.parameters.scatterers) + " spheres)";
  WriteSweepLine(out, point.name + (holdDensity_ ? spheres : ""), result.summary);
  out.flush();  // a point's line as soon as it is done, however long the next
  last_ = std::move(result);
  // True means go on to the next point; a failure or a signal stop ends the sweep.
  return !last_.failure && last_.end != RunEnd::Stopped;
}

RunStatus SweepRun::Status() const {
  // The status describes the last point begun, whether it finished or not.
  const std::string point = PointLabel(current_);
  if (last_.failure) return {"failed", point + ": " + *last_.failure};
  if (last_.end == RunEnd::Stopped) {
    return {"stopped", "stopped by " + std::string(SignalName(last_.stopSignal)) + " at " + point + ", after " +
                           std::to_string(last_.summary.paths) + " paths"};
  }
  return {"complete", "all " + std::to_string(points_.size()) + " points run"};
}

int SweepRun::Finish() {
  const RunStatus status = Status();
  // A point's failure is reported with its point label, which status.detail carries.
  std::optional<std::string> failure = last_.failure ? std::optional(status.detail) : std::nullopt;
  try {
    if (std::ostream* out = table_.Stream()) {
      for (const std::vector<SweepCell>& row : rows_) WriteSweepTableRow(*out, row);
    }
    table_.Finish();
  } catch (const SimulationError& error) {
    // A table write error becomes the sweep's failure only when no point failed.
    if (!failure) failure = error.what();
  }
  if (hdf5_) {
    try {
      // All rows gathered so far go into the table, including those of points before a stop or
      // failure.
      hdf5_->Finish(TableGroup, ColumnsOf(rows_), status);
    } catch (const SimulationError& error) {
      // A point's write that failed is the sweep's failure already.
      if (!failure) failure = std::string(error.what()) + "; no HDF5 file was written";
    }
  }
  if (failure) {
    std::cerr << program_ << ": " << *failure << '\n';
    return ExitRunFailed;
  }
  if (last_.end == RunEnd::Stopped) {
    std::cerr << program_ << ": " << status.detail << ": the files hold the points before it and its paths\n";
    // As in FinishRun, the signal number is added to ExitStoppedBySignal.
    return ExitStoppedBySignal + last_.stopSignal;
  }
  return 0;
}

}  // namespace photonsim::batch
