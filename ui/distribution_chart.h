#pragma once

#include <QChartView>
#include <QLineSeries>
#include <QString>
#include <array>
#include <cstdint>

#include "simulation/parameters/parameters.h"
#include "simulation/run/histogram_csv.h"
#include "simulation/state/simulation_state.h"

namespace photonsim {

// Gives the chart its designed settings and its one series, which it owns.
QLineSeries* SetUpDistributionChart(QChartView& chart);

// The chart as designed: the series' points replaced with the histogram's
// bins, x the bin number from 1 and y its count; every point is labelled " "
// and coloured red. The curves of PlotByLength go.
void PlotHistogram(QLineSeries& series, const std::array<double, HistogramBins>& histogram);

// The total in `series` with the transmitted, reflected and sides curves beside it,
// on an x axis of path length: each bin's count runs flat over its bin's
// length range. Bounds that overflow fail as the histogram's would.
void PlotByLength(QLineSeries& series, const FaceHistograms& histograms, double cavityL);

// The count axis for a largest count: from 0 to the least 1, 2 or 5 × 10^k at
// or above it (1 for no count), in whole-count steps.
struct CountAxis {
  double top = 1;
  int tickCount = 2;
};
CountAxis CountAxisFor(double largestCount);

// The length between labelled ticks for an axis `span` long: the least 1, 2
// or 5 × 10^k that labels it at most `labelsAtMost` times, from 1 to five.
double LengthTickInterval(double span, int labelsAtMost = 5);

// The length axis's labelled ticks spaced for the plot's width, so that no
// two labels meet; an axis of bins is left as it is.
void FitLengthTicks(QLineSeries& series);

// The sentence telling how many of `paths` paths went into no bin.
QString UnbinnedNote(std::int64_t unbinned, std::int64_t paths);

// The same in weights, where walls reflect and a path leaves in shares:
// `weight` of the paths' weight, one a path, is in no bin.
QString UnbinnedWeightNote(double weight, std::int64_t paths);

// Paths of these parameters leave the cavity in shares (walls that reflect,
// absorption), so that what the bins count is weight.
bool CountsInShares(const Parameters& parameters);

// The count axis's title: paths, or their weight where paths leave in shares.
void NameCounts(QLineSeries& series, bool weights);

// The sentence telling how many paths more were ended at the scattering
// limit, which lie in no bin either.
QString TrappedNote(std::int64_t trapped, std::int32_t maxScatterings);
// Beside the weights' note, which holds what the trapped paths kept.
QString TrappedOfThemNote(std::int64_t trapped, std::int32_t maxScatterings);

}  // namespace photonsim
