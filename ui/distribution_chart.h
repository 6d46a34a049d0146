#pragma once

#include <QChartView>
#include <QLineSeries>
#include <array>

#include "simulation/simulation_state.h"

namespace photonsim {

// Gives the chart its designed settings and its one series, which it owns.
QLineSeries* SetUpDistributionChart(QChartView& chart);

// Replaces the series' points with the histogram's bins: x is the bin number
// from 1, y its count; every point is labelled " " and coloured red.
void PlotHistogram(QLineSeries& series, const std::array<double, HistogramBins>& histogram);

}  // namespace photonsim
