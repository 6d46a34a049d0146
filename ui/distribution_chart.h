#pragma once

#include <QChartView>
#include <QLineSeries>
#include <QString>
#include <array>
#include <cstdint>

#include "simulation/simulation_state.h"

namespace photonsim {

// Gives the chart its designed settings and its one series, which it owns.
QLineSeries* SetUpDistributionChart(QChartView& chart);

// Replaces the series' points with the histogram's bins: x is the bin number
// from 1, y its count; every point is labelled " " and coloured red.
void PlotHistogram(QLineSeries& series, const std::array<double, HistogramBins>& histogram);

// The count axis for a largest count: from 0 to the least 1, 2 or 5 × 10^k at
// or above it (1 for no count), in whole-count steps.
struct CountAxis {
  double top = 1;
  int tickCount = 2;
};
CountAxis CountAxisFor(double largestCount);

// The sentence telling how many of `paths` paths went into no bin.
QString UnbinnedNote(std::int64_t unbinned, std::int64_t paths);

// The sentence telling how many paths more were ended at the scattering
// limit, which lie in no bin either.
QString TrappedNote(std::int64_t trapped, std::int32_t maxScatterings);

}  // namespace photonsim
