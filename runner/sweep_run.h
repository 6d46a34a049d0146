#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/batch_options.h"
#include "runner/run_setup.h"
#include "simulation/files/run_file.h"
#include "simulation/files/sweep_table.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/path_tracer.h"

namespace photonsim::batch {

// One point of a sweep: the run that the sweep's command gives without
// --sweep and with the point's value.
struct SweepPoint {
  double value = 0.0;
  std::string name;       // "l = 200"
  BatchOptions options;   // the sweep's, with the point's texts
  Parameters parameters;  // converted and checked
};

// The points of options.sweep, each checked as its separate run would check
// its parameters, the density held if asked; throws SimulationError naming
// what is wrong: "--sweep: l = -5: a cavity size must be ...".
std::vector<SweepPoint> SweepPoints(const BatchOptions& options, char separator);

// A sweep's files, its table and its summary lines around the runs of its
// points, which the runner traces: BeginPoint, the point's paths through
// Write, EndPoint, and Finish once EndPoint says the sweep ends.
class SweepRun {
 public:
  // Checks the files before any path is traced; throws SimulationError when
  // one cannot be written.
  SweepRun(std::string program, const BatchOptions& options, std::vector<SweepPoint> points);
  // Empties the table and creates the HDF5 file; returns 0, or the exit
  // status of a write that failed, reported.
  int Start();

  std::size_t Points() const { return points_.size(); }
  const SweepPoint& Point(std::size_t point) const { return points_[point]; }
  // "point 3 of 6, l = 200", for the progress line.
  std::string PointLabel(std::size_t point) const;
  bool WritesRows() const { return hdf5_ != nullptr; }

  // Starts the point's group of the HDF5 file; returns a write's failure.
  std::optional<std::string> BeginPoint(std::size_t point);
  // The point's record, to its group; throws SimulationError when a write fails.
  void Write(const PathRecord& record);
  // The point's end: its group finished, its row and its summary line.
  // Returns whether the sweep goes on to the next point.
  bool EndPoint(RunResult result);
  // Completes the files and reports how the sweep ended; returns the exit status.
  int Finish();

 private:
  RunStatus Status() const;

  std::string program_;
  std::string commandLine_;
  Sweep sweep_;
  bool holdDensity_;
  std::vector<SweepPoint> points_;
  Destination table_;
  std::unique_ptr<SharedRunFile> hdf5_;
  std::unique_ptr<RunFile> pointFile_;
  std::size_t current_ = 0;
  std::vector<std::vector<SweepCell>> rows_;
  RunResult last_;  // of the last point run
};

}  // namespace photonsim::batch
