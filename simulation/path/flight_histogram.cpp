#include "simulation/path/flight_histogram.h"

#include <cmath>
#include <limits>

#include "simulation/numbers/floating_point.h"

namespace photonsim {

namespace {

// Below this, (bin × L) / 20 is finite for every bin up to 101, so no bound
// can raise a fault and the flags need no reading.
constexpr double LargestSafeCavityL = std::numeric_limits<double>::max() / 128;

}  // namespace

int AddToFlightHistogram(FlightHistogram& histogram, double length, double cavityL, double share) {
  const bool checked = !(std::fabs(cavityL) <= LargestSafeCavityL);
  int counted = NoBin;
  for (int bin = 1; bin <= HistogramBins; ++bin) {
    const double lower = BinLowerBound(bin, cavityL);
    if (checked) CheckFloatingPoint(lower);
    if (!(lower < length)) continue;
    // The upper bound is only computed once the lower one is passed.
    const double upper = BinUpperBound(bin, cavityL);
    if (checked) CheckFloatingPoint(upper);
    if (length < upper) {
      histogram[bin - 1] += share;
      counted = bin - 1;
    }
  }
  return counted;
}

}  // namespace photonsim
