// What the continuum walks of the dilute-medium tests share: small spheres
// far apart give exponential free paths of mean 1 / (n π R²) and, since
// specular reflection off a sphere hit at a uniformly random spot scatters
// isotropically, directions uniform on the sphere.
#pragma once

#include <cmath>
#include <numbers>
#include <random>

namespace photonsim {

struct Sample {
  double sum = 0;
  double sumOfSquares = 0;
  int count = 0;

  void Add(double value) {
    sum += value;
    sumOfSquares += value * value;
    ++count;
  }
  double Mean() const { return sum / count; }
  double StandardError() const {
    const double mean = Mean();
    return std::sqrt((sumOfSquares / count - mean * mean) / (count - 1));
  }
};

inline double FreePath(std::mt19937_64& random, double meanFreePath) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  return -meanFreePath * std::log1p(-unit(random));
}

inline void IsotropicDirection(std::mt19937_64& random, double d[3]) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double cosine = 2 * unit(random) - 1;
  const double sine = std::sqrt(1 - cosine * cosine);
  const double azimuth = 2 * std::numbers::pi * unit(random);
  d[0] = sine * std::cos(azimuth);
  d[1] = sine * std::sin(azimuth);
  d[2] = cosine;
}

}  // namespace photonsim
