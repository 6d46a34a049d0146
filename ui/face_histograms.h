#pragma once

#include "simulation/path/photon_step.h"
#include "simulation/run/exact_histogram.h"
#include "simulation/run/histogram_csv.h"

namespace photonsim {

// The window's histograms through every face and through each kind of face,
// as exact sums of the exits' shares: the ticking run and Run to end add the
// same exits in other groupings, and photonsim-batch sums them on other
// threads, yet all give the same bits.
class FaceHistogramSums {
 public:
  // An exit no bin counted adds nothing; one through no face only to the total.
  void Add(const PathExit& exit);
  FaceHistograms Values() const;

 private:
  ExactHistogram total_;
  ExactHistogram transmitted_;
  ExactHistogram reflected_;
  ExactHistogram sides_;
};

}  // namespace photonsim
