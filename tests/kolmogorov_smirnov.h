#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace photonsim {

// The Kolmogorov–Smirnov distance between a sample and the distribution
// function `cdf`.
inline double KolmogorovDistance(std::vector<double> sample, const std::function<double(double)>& cdf) {
  std::sort(sample.begin(), sample.end());
  const auto n = static_cast<double>(sample.size());
  double distance = 0.0;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const double f = cdf(sample[i]);
    distance = std::max({distance, static_cast<double>(i + 1) / n - f, f - static_cast<double>(i) / n});
  }
  return distance;
}

// The distance a sample of `n` from the distribution exceeds once in a
// thousand tries.
inline double KolmogorovBound(std::size_t n) { return 1.95 / std::sqrt(static_cast<double>(n)); }

}  // namespace photonsim
