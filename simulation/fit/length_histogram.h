#pragma once

#include "simulation/fit/diffusion_fit.h"
#include "simulation/path/flight_histogram.h"

namespace photonsim {

// A run's path-length histogram (as RunSummary's transmittedHistogram.Values()
// gives it: bins of L / 20 from L / 20 on) as a histogram to fit, with
// speed 1 in the fit's settings.
TimeHistogram LengthHistogram(const FlightHistogram& histogram, double cavityL);

}  // namespace photonsim
