#pragma once

#include <QChartView>
#include <QString>

#include "simulation/histogram_csv.h"

namespace photonsim {

// Both replace `fileName` only once the whole file is written; on failure the
// old file is left as it was and SimulationError says
// "cannot write '<fileName>': <reason>".

// The histograms as photonsim-batch --histogram writes them.
void SaveHistogramCsv(const QString& fileName, const FaceHistograms& histograms, double cavityL);

// The chart as it shows now, as a PNG picture of its size.
void SaveChartPng(const QString& fileName, QChartView& chart);

}  // namespace photonsim
