#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simulation/files/sweep_table.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run_summary.h"
#include "ui/fast_run.h"

namespace photonsim {

// A sweep's range as the window asks for it: FROM:TO:POINTS, or with :log.
struct SweepRange {
  double from = 0.0;
  double to = 0.0;
  std::int64_t points = 1;
  bool geometric = false;
};

// The range's values, spaced as photonsim-batch --sweep spaces them; throws
// SimulationError for a geometric range whose ends are not both above 0.
std::vector<double> ValuesOf(const SweepRange& range);

// One point of the window's sweep: the run photonsim-batch --sweep makes of it.
struct WindowSweepPoint {
  double value = 0.0;  // the swept parameter's, as the table's first column holds it
  std::string name;    // "L = 200"
  Parameters parameters;
};

// The page's values with L over `lengths` and the density held, as
// `--sweep l=FROM:TO:POINTS[:log] --hold density` makes them. `page` is
// checked already; a point's value that the page would refuse throws
// SimulationError naming the point.
std::vector<WindowSweepPoint> LengthSweepPoints(const ParameterTexts& page, char separator, const SweepRange& lengths);

// The page's values with the numbers of spheres that give n R^3 over
// `densities` in the page's box, n = N / (Lx Ly L), as `--sweep
// scatterers=N1,N2,...` makes them.
std::vector<WindowSweepPoint> DensitySweepPoints(const ParameterTexts& page, char separator,
                                                 const SweepRange& densities);

// The dilute limit's mean free path 1 / (n pi R^2) of the values' medium.
double DiluteMeanFreePath(const Parameters& parameters);

// A sweep's points run in turn, each as Run to end runs its paths, on
// threads of their own: paths 0 to the path limit, their media from a fresh
// start of the window's generator, as photonsim-batch runs each point.
class WindowSweep {
 public:
  void Start(std::vector<WindowSweepPoint> points, int threads, std::int32_t maxScatterings);
  // Counts the paths handed on; a point whose paths are all counted gives
  // its row, and the next point starts. Throws SimulationError, the point
  // named, when a path fails; the sweep has then ended.
  void Advance();
  // At once: the point under way is dropped, the rows of those done stay.
  void Stop();

  bool Running() const { return running_; }
  std::size_t Points() const { return points_.size(); }
  std::size_t Current() const { return rows_.size(); }  // the point under way, from 0
  const WindowSweepPoint& Point(std::size_t point) const { return points_[point]; }
  // Of the point under way: paths finished in any order, and all its paths.
  std::int64_t PathsFinished() const { return fast_.Finished(); }
  std::int64_t PathsOfPoint() const;
  const std::vector<std::vector<SweepCell>>& Rows() const { return rows_; }

 private:
  void StartPoint();

  FastRun fast_;
  std::vector<WindowSweepPoint> points_;
  std::vector<std::vector<SweepCell>> rows_;
  RunSummary summary_;  // of the point under way
  int threads_ = 1;
  std::int32_t maxScatterings_ = DefaultMaxScatterings;
  bool running_ = false;
};

// The table photonsim-batch --sweep-table writes of `rows`.
std::string SweepTableText(const std::vector<std::vector<SweepCell>>& rows);

// A row's cell of the column `name`, NaN where the cell holds none.
double CellOf(const std::vector<SweepCell>& row, std::string_view name);

}  // namespace photonsim
