#pragma once

#include <cstdint>
#include <vector>

#include "simulation/medium/medium.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/flight_histogram.h"
#include "simulation/path/photon.h"
#include "simulation/path/photon_step.h"

namespace photonsim {

// The window's one simulation state, under its designed names. A fresh value
// is all zero, as the program is before its first set-up.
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
  double WallReflection = 0.0;    // of the four side walls
  double OutputReflection = 0.0;  // of the output surface z = L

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
  // What the photon of the current path still carries, its wall reflections,
  // and the shares that left through z = L, z = 0 and the side walls.
  double PhotonWeight = 1.0;
  std::int32_t WallReflectionCount = 0;
  double PathTransmitted = 0.0;
  double PathReflected = 0.0;
  double PathLost = 0.0;
  std::int32_t TracingCount = 0;
  bool PathDone = false;
  photonsim::FlightHistogram FlightHistogram{};
  std::uint32_t RandomSeed = 0;
};

// How many centres a search reads: ScattererCount, or fewer if fewer are stored.
std::int32_t StoredScattererCount(const SimulationState& state);

// The state's parameters, medium and photon as the engine's values; the
// direction is the photon's as it stands.
Parameters ParametersOf(const SimulationState& state);
MediumView MediumOf(const SimulationState& state);
Photon PhotonOf(const SimulationState& state);
void StorePhoton(const Photon& photon, SimulationState& state);

// PhotonStep on the window's state; what a failing step changed stays.
StepResult PhotonStep(SimulationState& state, const ScattererGrid* grid = nullptr);

}  // namespace photonsim
