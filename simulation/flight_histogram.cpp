#include "simulation/flight_histogram.h"

#include "simulation/floating_point.h"

namespace photonsim {

int AddToFlightHistogram(SimulationState& state) {
  int counted = NoBin;
  for (int bin = 1; bin <= HistogramBins; ++bin) {
    const double lower = BinLowerBound(bin, state.CavityL);
    CheckFloatingPoint(lower);
    if (!(lower < state.PathLength)) continue;
    // The upper bound is only computed once the lower one is passed.
    const double upper = BinUpperBound(bin, state.CavityL);
    CheckFloatingPoint(upper);
    if (state.PathLength < upper) {
      state.FlightHistogram[bin - 1] += 1.0;
      counted = bin - 1;
    }
  }
  return counted;
}

}  // namespace photonsim
