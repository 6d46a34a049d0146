/*
 * Picks the bins to fit by growing a window outward from the histogram's highest bin, one bin at a
 * time on each side, while the next bin holds at least the given share of the peak.
 */
#include "simulation/fit/fit_window.h"

#include <algorithm>
#include <cstddef>

#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {

FitWindow WindowAroundPeak(const std::vector<double>& counts, double peakShare) {
  if (!(peakShare > 0 && peakShare <= 1)) {
    throw SimulationError("The fit window's share of the peak must lie in (0, 1], not " + FormatShortest(peakShare));
  }
  const auto peak = std::max_element(counts.begin(), counts.end());
  if (peak == counts.end() || !(*peak > 0)) throw SimulationError("The histogram to fit holds no paths");
  const double least = peakShare * *peak;
  const int peakBin = static_cast<int>(peak - counts.begin());
  FitWindow window{peakBin, peakBin};
  while (window.firstBin > 0 && counts[static_cast<std::size_t>(window.firstBin - 1)] >= least) --window.firstBin;
  const int lastBin = static_cast<int>(counts.size()) - 1;
  while (window.lastBin < lastBin && counts[static_cast<std::size_t>(window.lastBin + 1)] >= least) ++window.lastBin;
  return window;
}

}  // namespace photonsim
