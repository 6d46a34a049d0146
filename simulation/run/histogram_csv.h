#pragma once

#include <ostream>

#include "simulation/path/flight_histogram.h"

namespace photonsim {

// The flight-time histogram through every face, and through z = L, z = 0
// and the four side walls.
struct FaceHistograms {
  FlightHistogram total{};
  FlightHistogram transmitted{};
  FlightHistogram reflected{};
  FlightHistogram sides{};
};

// One row a bin, as every front end writes it: bin,from,to,count,transmitted,
// reflected,sides, each number exact.
void WriteHistogramCsv(std::ostream& out, const FaceHistograms& histograms, double cavityL);

}  // namespace photonsim
