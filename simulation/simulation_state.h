#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace photonsim {

// Largest number of scatterers a medium may hold.
inline constexpr std::int32_t MaxScatterers = 1000000;
inline constexpr int HistogramBins = 100;

// The program's one simulation state. A fresh value is all zero, as the
// program is before its first set-up.
struct SimulationState {
  // Parameters, as the set-up page's fields give them.
  std::int32_t ScattererCount = 0;
  double ScattererRadius = 0.0;
  double CavityLx = 0.0;
  double CavityLy = 0.0;
  double CavityL = 0.0;
  double DirX = 0.0;  // also replaced at each reflection
  double DirY = 0.0;
  double DirZ = 0.0;
  std::int32_t MonteCarloSteps = 0;

  double PosX = 0.0;
  double PosY = 0.0;
  double PosZ = 0.0;

  // Centres of the scatterers. They only grow, as fixed arrays would be: they
  // hold at least max(ScattererCount, 0) entries, the entries a medium did not
  // place are zero or left from an earlier medium.
  std::vector<double> ScatX;
  std::vector<double> ScatY;
  std::vector<double> ScatZ;

  double PathLength = 0.0;
  std::int32_t ScatterCount = 0;
  std::int32_t TracingCount = 0;
  bool PathDone = false;
  std::array<double, HistogramBins> FlightHistogram{};
  std::uint32_t RandomSeed = 0;
};

}  // namespace photonsim
