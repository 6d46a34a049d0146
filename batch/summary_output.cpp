/*
 * Prints a run's summary as "name: value" lines: the path count, three means formatted by
 * FormatShortest, the paths ended on each wall, then those ended on no wall and those counted in
 * no bin.
 */
#include "batch/summary_output.h"

#include "batch/csv_output.h"

namespace photonsim::batch {
void WriteSummary(std::ostream& out, const RunSummary& summary) {
  out << "paths: " << summary.paths << '\n'
      << "mean path length: " << FormatShortest(summary.MeanPathLength()) << '\n'
      << "mean scatterings: " << FormatShortest(summary.MeanScatterings()) << '\n'
      << "mean free path: " << FormatShortest(summary.MeanFreePath()) << '\n';
  // Indexed like endsOnWall: 0 is the output surface z = L, 1 the incident surface z = 0, then the
  // x and y walls.
  const char* names[WallCount] = {
      "output surface (z = L)", "incident surface (z = 0)", "wall x = 0", "wall x = Lx", "wall y = 0", "wall y = Ly"};
  for (int wall = 0; wall < WallCount; ++wall) {
    out << "ended on " << names[wall] << ": " << summary.endsOnWall[wall] << '\n';
  }
  out << "ended on no wall: " << summary.endsOnNoWall << '\n' << "not counted in any bin: " << summary.unbinned << '\n';
}

}  // namespace photonsim::batch
