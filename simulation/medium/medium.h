#pragma once

#include <cstdint>
#include <vector>

#include "simulation/medium/random_source.h"
#include "simulation/numbers/simd_target.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// A medium as the searches read it; the centres belong to whoever placed them.
struct MediumView {
  std::int32_t scatterers = 0;  // centres read: [0, scatterers)
  double radius = 0.0;
  Cavity cavity;
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  Absorption absorption{};
};

// A medium with its own storage, which keeps its capacity from one placement
// to the next.
struct Medium {
  std::int32_t scatterers = 0;
  double radius = 0.0;
  Cavity cavity;
  std::vector<double> x, y, z;
  Absorption absorption{};

  MediumView View() const { return {scatterers, radius, cavity, x.data(), y.data(), z.data(), absorption}; }
};

// Grows the centre arrays to hold at least `count` (0 if negative) centres,
// keeping those they hold; new entries are 0.
void GrowCentres(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, std::int32_t count);

// Draws `count` uniform centres in the cavity from `random`, x, y and z of
// each in turn; `random` ends after the last draw. Every target gives the
// same centres.
void PlaceCentres(std::int32_t count, const Cavity& cavity, RandomSource& random, double* x, double* y, double* z,
                  SimdTarget target = BestSimdTarget());

// Takes the parameters' count, radius, cavity and absorption, with room for the centres,
// which are left to be placed; throws SimulationError for a count past MaxScatterers.
void SizeMedium(Medium& medium, const Parameters& parameters);

// The medium the parameters describe, drawn from `random`.
void PlaceMedium(Medium& medium, const Parameters& parameters, RandomSource& random,
                 SimdTarget target = BestSimdTarget());

}  // namespace photonsim
