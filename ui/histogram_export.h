#pragma once

#include <QChartView>
#include <QString>

#include "simulation/flight_histogram.h"

namespace photonsim {

// Both replace `fileName` only once the whole file is written; on failure the
// old file is left as it was and SimulationError says
// "cannot write '<fileName>': <reason>".

// The histogram as photonsim-batch --histogram writes it.
void SaveHistogramCsv(const QString& fileName, const FlightHistogram& histogram, double cavityL);

// The chart as it shows now, as a PNG picture of its size.
void SaveChartPng(const QString& fileName, QChartView& chart);

}  // namespace photonsim
