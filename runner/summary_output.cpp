/*
 * Writes a run's final figures as plain "name: value" lines, the outcome of each precision target,
 * and a one-line digest for each sweep point. Every writer reads a finished RunSummary through the
 * estimate functions. Each figure goes through Figure, which prints a NaN, such as a mean of no
 * paths, as "undefined" and any other value in its shortest form.
 */
#include "runner/summary_output.h"

#include <cmath>

#include "runner/csv_output.h"

namespace photonsim::batch {
namespace {

// No paths, or one for an error: the figure is not defined.
std::string Figure(double value) { return std::isnan(value) ? "undefined" : FormatShortest(value); }

}  // namespace

// Path and wall counts print as they are; each mean is followed, in the same order, by its
// standard error.
void WriteSummary(std::ostream& out, const RunSummary& summary) {
  const Estimate length = MeanPathLength(summary);
  const Estimate scatterings = MeanScatterings(summary);
  const Estimate freePath = MeanFreePath(summary);
  out << "paths: " << summary.paths << '\n'
      << "trapped paths: " << summary.trapped << '\n'
      << "trapped share: " << Figure(TrappedShare(summary)) << '\n'
      << "means over paths that reached a wall: " << PathsReachingWall(summary) << '\n'
      << "mean path length: " << Figure(length.mean) << '\n'
      << "mean scatterings: " << Figure(scatterings.mean) << '\n'
      << "mean free path: " << Figure(freePath.mean) << '\n'
      << "standard error of mean path length: " << Figure(length.standardError) << '\n'
      << "standard error of mean scatterings: " << Figure(scatterings.standardError) << '\n'
      << "standard error of mean free path: " << Figure(freePath.standardError) << '\n';
  // The names follow the index order of endsOnWall: output, incident, x = 0, x = Lx, y = 0, y =
  // Ly. This is the same order that WallNames uses for the CSV.
  const char* names[WallCount] = {
      "output surface (z = L)", "incident surface (z = 0)", "wall x = 0", "wall x = Lx", "wall y = 0", "wall y = Ly"};
  for (int wall = 0; wall < WallCount; ++wall) {
    out << "ended on " << names[wall] << ": " << summary.endsOnWall[wall] << '\n';
  }
  out << "ended on no wall: " << summary.endsOnNoWall << '\n' << "not counted in any bin: " << summary.unbinned << '\n';
  // Shares are averaged over all paths, unlike the length and scattering means above, which cover
  // only paths that reached a wall.
  const std::pair<const char*, const ShareSums*> shares[] = {{"transmitted", &summary.transmitted},
                                                             {"reflected", &summary.reflected},
                                                             {"lost", &summary.lost},
                                                             {"cut-off", &summary.cutOff},
                                                             {"absorbed", &summary.absorbed}};
  for (const auto& [name, sums] : shares) {
    // Each share prints two lines, its mean and its standard error, so the five shares add ten
    // lines.
    const Estimate share = MeanShare(summary, *sums);
    out << "mean " << name << " share over all paths: " << Figure(share.mean) << '\n'
        << "standard error of mean " << name << " share: " << Figure(share.standardError) << '\n';
  }
}

void WritePrecision(std::ostream& out, const std::vector<PrecisionTarget>& targets, const RunSummary& summary,
                    const std::string& stoppedBy) {
  for (const PrecisionTarget& target : targets) {
    const double reached = ReachedError(target, summary);
    out << "precision target " << target.text << ": standard error "
        << (target.relative ? Figure(reached * 100.0) + "% of the mean" : Figure(reached)) << ", "
        << (IsMet(target, summary) ? "met" : "not met") << '\n';
  }
  // The stopping reason follows all the targets and is printed only once.
  out << "stopped by: " << stoppedBy << '\n';
}

void WriteSweepLine(std::ostream& out, const std::string& point, const RunSummary& summary) {
  const Estimate length = MeanPathLength(summary);
  // Only the path length and the transmitted share, each with its standard error, appear in a
  // sweep line; the full figures stay with WriteSummary.
  const Estimate transmitted = MeanShare(summary, summary.transmitted);
  out << point << ": " << summary.paths << " paths, mean path length " << Figure(length.mean) << " ± "
      << Figure(length.standardError) << ", transmitted " << Figure(transmitted.mean) << " ± "
      << Figure(transmitted.standardError) << ", trapped share " << Figure(TrappedShare(summary)) << '\n';
}

}  // namespace photonsim::batch
