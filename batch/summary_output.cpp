#include "batch/summary_output.h"

#include "batch/csv_output.h"

namespace photonsim::batch {
namespace {

double Mean(double total, double count) { return count > 0 ? total / count : 0.0; }

}  // namespace

void WriteSummary(std::ostream& out, const RunSummary& summary) {
  const auto paths = static_cast<double>(summary.paths);
  const auto scatterings = static_cast<double>(summary.totalScatterings);
  out << "paths: " << summary.paths << '\n'
      << "mean path length: " << FormatShortest(Mean(summary.totalLength, paths)) << '\n'
      << "mean scatterings: " << FormatShortest(Mean(scatterings, paths)) << '\n'
      << "mean free path: " << FormatShortest(Mean(summary.totalLength, scatterings + paths)) << '\n';
  const char* names[WallCount] = {
      "output surface (z = L)", "incident surface (z = 0)", "wall x = 0", "wall x = Lx", "wall y = 0", "wall y = Ly"};
  for (int wall = 0; wall < WallCount; ++wall) {
    out << "ended on " << names[wall] << ": " << summary.endsOnWall[wall] << '\n';
  }
  out << "ended on no wall: " << summary.endsOnNoWall << '\n' << "not counted in any bin: " << summary.unbinned << '\n';
}

}  // namespace photonsim::batch
