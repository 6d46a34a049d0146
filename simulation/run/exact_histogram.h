#pragma once

#include <array>

#include "simulation/numbers/exact_sum.h"
#include "simulation/path/flight_histogram.h"

namespace photonsim {

// A flight-time histogram whose bins are exact sums of the shares added, so
// that histograms of parts of a run add up to the whole run's bit for bit.
class ExactHistogram {
 public:
  void Add(int bin, double share) { bins_[static_cast<std::size_t>(bin)].Add(share); }
  void Add(const ExactHistogram& other);
  // Each bin rounded once to the nearest double.
  FlightHistogram Values() const;
  bool operator==(const ExactHistogram&) const = default;

  // Each bin in turn, for the packed form.
  template <typename Visit>
  void ForEachBin(const Visit& visit) const {
    for (const ExactSum& bin : bins_) visit(bin);
  }
  template <typename Visit>
  void ForEachBin(const Visit& visit) {
    for (ExactSum& bin : bins_) visit(bin);
  }

 private:
  std::array<ExactSum, HistogramBins> bins_{};
};

}  // namespace photonsim
