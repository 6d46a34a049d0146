#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "simulation/parameters/parameters.h"
#include "simulation/run/run_summary.h"

namespace photonsim {

// One figure of a sweep's table: a count, or a double that is NaN where the
// figure is not defined or not finite.
using SweepCell = std::variant<std::int64_t, double>;

// The table's columns, in order: value, scatterers, n_r3, dilute_mean_free_path,
// paths, trapped_share, then each mean of the summary and its standard error.
std::span<const std::string_view> SweepTableColumns();

// A point's row: the swept value, the count of spheres used, n R^3 with
// n = N / (Lx Ly L), the dilute limit's mean free path 1 / (n pi R^2)
// (none with n or R 0), the paths, the trapped share and the means.
std::vector<SweepCell> SweepTableRow(double value, const Parameters& parameters, const RunSummary& summary);

// As CSV: the doubles with 17 significant digits, an empty cell for NaN.
void WriteSweepTableHeader(std::ostream& out);
void WriteSweepTableRow(std::ostream& out, const std::vector<SweepCell>& row);

}  // namespace photonsim
