/*
 * Builds and writes a sweep's CSV table, one row per swept point, from that point's parameters and
 * run summary. Columns fixes the header order, and SweepTableRow pushes its cells in that same
 * order: six leading figures, then six estimates as mean and standard-error pairs, 18 cells for 18
 * names. Doubles that are not finite become NaN, which the writer prints as an empty cell.
 */
#include "simulation/files/sweep_table.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "simulation/numbers/number_format.h"

namespace photonsim {
namespace {

constexpr std::string_view Columns[] = {"value",
                                        "scatterers",
                                        "n_r3",
                                        "dilute_mean_free_path",
                                        "paths",
                                        "trapped_share",
                                        "mean_path_length",
                                        "mean_path_length_standard_error",
                                        "mean_scatterings",
                                        "mean_scatterings_standard_error",
                                        "mean_free_path",
                                        "mean_free_path_standard_error",
                                        "mean_transmitted_share",
                                        "mean_transmitted_share_standard_error",
                                        "mean_reflected_share",
                                        "mean_reflected_share_standard_error",
                                        "mean_lost_share",
                                        "mean_lost_share_standard_error"};

constexpr double NotDefined = std::numeric_limits<double>::quiet_NaN();

// Infinities and NaN alike become one quiet NaN, so the writer needs only a single test.
double Defined(double figure) { return std::isfinite(figure) ? figure : NotDefined; }

}  // namespace

std::span<const std::string_view> SweepTableColumns() { return Columns; }

std::vector<SweepCell> SweepTableRow(double value, const Parameters& parameters, const RunSummary& summary) {
  const Cavity& box = parameters.cavity;
  const double radius = parameters.radius;
  // The scatterer count over the box volume: 1000 spheres in a 10 by 10 by 10 box give n = 1, and
  // with R = 0.1 the dilute path is 1 / (π · 0.01) ≈ 31.8.
  const double density = static_cast<double>(parameters.scatterers) / (box.lx * box.ly * box.l);
  // A zero density or radius would divide by zero, so that cell is left undefined.
  const double dilutePath =
      density == 0 || radius == 0 ? NotDefined : 1.0 / (density * std::numbers::pi * (radius * radius));
  std::vector<SweepCell> row = {Defined(value),
                                std::int64_t{parameters.scatterers},
                                Defined(density * (radius * radius * radius)),
                                Defined(dilutePath),
                                summary.paths,
                                TrappedShare(summary)};
  // This order must match the mean and standard-error column pairs in Columns.
  const Estimate means[] = {MeanPathLength(summary),
                            MeanScatterings(summary),
                            MeanFreePath(summary),
                            MeanShare(summary, summary.transmitted),
                            MeanShare(summary, summary.reflected),
                            MeanShare(summary, summary.lost)};
  for (const Estimate& mean : means) {
    row.push_back(Defined(mean.mean));
    row.push_back(Defined(mean.standardError));
  }
  return row;
}

void WriteSweepTableHeader(std::ostream& out) {
  // Puts a comma before every name but the first.
  for (std::size_t i = 0; i < std::size(Columns); ++i) out << (i == 0 ? "" : ",") << Columns[i];
  out << '\n';
}

void WriteSweepTableRow(std::ostream& out, const std::vector<SweepCell>& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out << ',';
    if (const auto* count = std::get_if<std::int64_t>(&row[i])) {
      out << *count;
    } else if (const double figure = std::get<double>(row[i]); !std::isnan(figure)) {
      out << FormatExact(figure);
    }
  }
  out << '\n';
}

}  // namespace photonsim
