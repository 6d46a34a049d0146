/*
 * Builds the points of the window's L and density sweeps from the set-up page's texts, and runs
 * them one after another on a FastRun. Each point is the page's texts with the swept parameter's
 * text replaced, then converted and checked again, so a refused value throws with the point's
 * name. WindowSweep takes the point under way to be the number of rows finished. Advance counts
 * records into the summary, appends a row once the run is done and starts the next point, so it
 * must be called repeatedly while Running. The rows can also be written as table text, and one
 * cell read back by column name.
 */
#include "ui/window_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <utility>

#include "simulation/config/parameter_list.h"
#include "simulation/config/sweep.h"
#include "simulation/medium/random_source.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Six significant digits, as the status bar names a point: "200", "0.55".
std::string Short(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

double Volume(const Cavity& box) { return box.lx * box.ly * box.l; }

// `texts` as a point's run converts and checks them; a fault names the point.
Parameters PointParameters(const ParameterTexts& texts, char separator, const std::string& name) {
  Parameters parameters;
  try {
    // Conversion errors are rewrapped with the point's name in front, as in "L = 200: ...".
    parameters = ConvertParameters(texts, separator);
  } catch (const ParameterTextError& error) {
    throw SimulationError(name + ": " + error.what());
  }
  if (const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters)) {
    throw SimulationError(name + ": " + fault->reason);
  }
  return parameters;
}

// Sets `parameter`'s text in `texts` to its sweep text of `value`, refused
// as photonsim-batch refuses it.
void SetText(ParameterTexts& texts, const ParameterInfo& parameter, double value, const std::string& name,
             const std::string& cause = {}) {
  // The fault check runs on the formatted text, so it judges exactly what gets stored on the page.
  const std::string text = SweepValueText(parameter, value);
  if (const std::optional<std::string> fault = FaultOfText(parameter, text)) {
    throw SimulationError(name + ": " + cause + *fault);
  }
  *SetUpText(texts, parameter) = text;
}

}  // namespace

std::vector<double> ValuesOf(const SweepRange& range) {
  if (range.geometric && !(range.from > 0 && range.to > 0)) {
    throw SimulationError("a logarithmic range needs both of its ends above 0");
  }
  return RangeValues(range.from, range.to, range.points, range.geometric);
}

std::vector<WindowSweepPoint> LengthSweepPoints(const ParameterTexts& page, char separator,
                                                const SweepRange& lengths) {
  const ParameterInfo& l = *FindParameter("l");
  const ParameterInfo& scatterers = *FindParameter("scatterers");
  const Parameters given = ConvertParameters(page, separator);
  std::vector<WindowSweepPoint> points;
  for (const double value : ValuesOf(lengths)) {
    const std::string name = "L = " + Short(value);
    ParameterTexts texts = page;
    SetText(texts, l, value, name);
    // The point is converted once with only the new L, to get the box the held count is computed
    // for. The count is then set, and the point is converted again, so its parameters carry both
    // values.
    const double held = DensityHeldCount(given, PointParameters(texts, separator, name));
    SetText(texts, scatterers, held, name, "holding the density gives " + SweepValueText(scatterers, held) + " spheres: ");
    points.push_back({value, name, PointParameters(texts, separator, name)});
  }
  return points;
}

std::vector<WindowSweepPoint> DensitySweepPoints(const ParameterTexts& page, char separator,
                                                 const SweepRange& densities) {
  const ParameterInfo& scatterers = *FindParameter("scatterers");
  const Parameters given = ConvertParameters(page, separator);
  const double radiusCubed = given.radius * given.radius * given.radius;
  // A zero or NaN cube would make the division below meaningless, so it is refused before any
  // point is built.
  if (!(radiusCubed > 0)) throw SimulationError("n·R³ sets no number of spheres with a radius of 0");
  std::vector<WindowSweepPoint> points;
  for (const double density : ValuesOf(densities)) {
    // For example, density 0.1 in a 10×10×100 box with R = 1 asks for 0.1·10000/1 = 1000 spheres,
    // before RangeValueFor adjusts it.
    const double count = RangeValueFor(scatterers, density * Volume(given.cavity) / radiusCubed);
    const std::string name = "n·R³ = " + Short(density) + " (" + SweepValueText(scatterers, count) + " spheres)";
    ParameterTexts texts = page;
    SetText(texts, scatterers, count, name);
    points.push_back({count, name, PointParameters(texts, separator, name)});
  }
  return points;
}

double DiluteMeanFreePath(const Parameters& parameters) {
  // For example, 1000 spheres in a volume of 10000 give n = 0.1, and with R = 1 the path is
  // 1/(0.1π) ≈ 3.18.
  const double density = static_cast<double>(parameters.scatterers) / Volume(parameters.cavity);
  return 1.0 / (density * std::numbers::pi * (parameters.radius * parameters.radius));
}

void WindowSweep::Start(std::vector<WindowSweepPoint> points, int threads, std::int32_t maxScatterings) {
  // Stopping first finishes any earlier run before its points and rows are replaced.
  Stop();
  points_ = std::move(points);
  rows_.clear();
  threads_ = threads;
  maxScatterings_ = maxScatterings;
  running_ = !points_.empty();
  if (running_) StartPoint();
}

void WindowSweep::StartPoint() {
  summary_ = {};
  const Parameters& parameters = points_[Current()].parameters;
  // A fresh RandomSource for each point gives every point's media the same start.
  fast_.Start(parameters, RandomSource(), PathsOfPoint(), threads_, maxScatterings_);
}

std::int64_t WindowSweep::PathsOfPoint() const {
  // Paths 0 to pathLimit inclusive; the count is widened to 64 bits before one is added.
  return running_ ? std::int64_t{points_[Current()].parameters.pathLimit} + 1 : 0;
}

void WindowSweep::Advance() {
  if (!running_) return;
  const bool done = fast_.Done();  // before taking: every record of a done point is there
  for (const PathRecord& record : fast_.TakeRecords()) summary_.Count(record);
  if (!done) return;
  const WindowSweepPoint& point = points_[Current()];
  if (const std::optional<std::string> failure = fast_.Failure()) {
    // Stopping before the throw leaves the finished rows in place.
    Stop();
    throw SimulationError(point.name + ": " + *failure);
  }
  rows_.push_back(SweepTableRow(point.value, point.parameters, summary_));
  // The push above advanced Current(), so this compares the next point's index.
  if (Current() < points_.size()) {
    StartPoint();
  } else {
    running_ = false;
  }
}

void WindowSweep::Stop() {
  fast_.Finish();
  running_ = false;
}

std::string SweepTableText(const std::vector<std::vector<SweepCell>>& rows) {
  std::ostringstream table;
  WriteSweepTableHeader(table);
  for (const std::vector<SweepCell>& row : rows) WriteSweepTableRow(table, row);
  return table.str();
}

double CellOf(const std::vector<SweepCell>& row, std::string_view name) {
  const std::span<const std::string_view> columns = SweepTableColumns();
  // A name not among the columns gives an index past them; any index past the row yields NaN.
  const auto column = static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
  if (column >= row.size()) return std::numeric_limits<double>::quiet_NaN();
  return std::visit([](auto cell) { return static_cast<double>(cell); }, row[column]);
}

}  // namespace photonsim
