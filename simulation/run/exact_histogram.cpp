/*
 * Adds histograms bin by bin as exact sums, rounding each bin to a double only when its values are
 * read.
 */
#include "simulation/run/exact_histogram.h"

namespace photonsim {

void ExactHistogram::Add(const ExactHistogram& other) {
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) bins_[bin].Add(other.bins_[bin]);
}

FlightHistogram ExactHistogram::Values() const {
  FlightHistogram values{};
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) values[bin] = bins_[bin].Value();
  return values;
}

}  // namespace photonsim
