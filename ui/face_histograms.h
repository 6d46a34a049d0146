#pragma once

#include "simulation/exact_histogram.h"
#include "simulation/histogram_csv.h"
#include "simulation/photon_step.h"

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
