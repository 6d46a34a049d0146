#pragma once

#include <QChartView>
#include <QSize>
#include <QString>
#include <string>

#include "simulation/run/histogram_csv.h"

namespace photonsim {

// Each replaces `fileName` only once the whole file is written; on failure the
// old file is left as it was and SimulationError says
// "cannot write '<fileName>': <reason>".

void SaveTextFile(const QString& fileName, const std::string& text);

// The histograms as photonsim-batch --histogram writes them.
void SaveHistogramCsv(const QString& fileName, const FaceHistograms& histograms, double cavityL);

// The chart as a PNG picture of a fixed size, whatever the window's, with
// what it shows now laid out for that size.
inline constexpr QSize SavedChartSize{1200, 800};
void SaveChartPng(const QString& fileName, QChartView& chart);

}  // namespace photonsim
