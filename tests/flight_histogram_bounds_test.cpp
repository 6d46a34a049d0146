// Bin bounds are (i × L) / 20. With L = 7, 7 / 20 rounds down, and for many i
// the product i × (7 / 20) is one bit below (i × 7) / 20; a path length on
// either of the two values tells the orders apart. The values are checked by
// tests/reference/bin_bounds_l7.py.
#include <gtest/gtest.h>

#include <numeric>

#include "simulation/path/flight_histogram.h"

namespace photonsim {
namespace {

TEST(FlightHistogramBounds, BoundsMultiplyBeforeDividing) {
  const struct {
    int bin;
    double bound;  // (bin × 7) / 20
    double below;  // bin × (7 / 20), the next double below
  } cases[] = {
      {3, 1.05, 1.0499999999999998},
      {45, 15.75, 15.749999999999998},
      {101, 35.35, 35.349999999999994},  // the upper bound of the last bin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bin);
    if (c.bin <= HistogramBins) {
      EXPECT_EQ(BinLowerBound(c.bin, 7), c.bound);
    }
    EXPECT_EQ(BinUpperBound(c.bin - 1, 7), c.bound);

    // A bound itself lies in no open bin; just below it, in the bin below.
    const struct {
      double pathLength;
      int bin;
    } lengths[] = {{c.bound, NoBin}, {c.below, c.bin - 2}};
    for (const auto& at : lengths) {
      SCOPED_TRACE(at.pathLength);
      FlightHistogram histogram{};
      EXPECT_EQ(AddToFlightHistogram(histogram, at.pathLength, 7), at.bin);
      const double total = std::accumulate(histogram.begin(), histogram.end(), 0.0);
      EXPECT_EQ(total, at.bin == NoBin ? 0.0 : 1.0);
      if (at.bin != NoBin) {
        EXPECT_EQ(histogram[at.bin], 1.0);
      }
    }
  }
}

}  // namespace
}  // namespace photonsim
