#pragma once

#include <vector>

namespace photonsim {

// The bins a fit uses: first to last, both included, indices into the counts.
struct FitWindow {
  int firstBin = 0;
  int lastBin = 0;
  bool operator==(const FitWindow&) const = default;
};

// The default window: the peak bin and its neighbours on either side out to
// the last ones holding at least `peakShare` of the peak's count. The early
// rise, where light crosses without diffusing, and the thin tail, where a bin
// holds a few paths, stay out. Throws SimulationError if every count is 0 or
// the share is not in (0, 1].
FitWindow WindowAroundPeak(const std::vector<double>& counts, double peakShare);

}  // namespace photonsim
