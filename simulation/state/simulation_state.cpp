/*
 * Converts between the window's flat state fields and the engine's value types, and runs one
 * photon step on that state. The MediumView that MediumOf builds holds the data pointers of ScatX,
 * ScatY and ScatZ, so resizing those vectors while a view is in use leaves it dangling. PhotonStep
 * copies the photon out, steps the copy, then writes it back through StorePhoton.
 */
#include "simulation/state/simulation_state.h"

#include <algorithm>

namespace photonsim {

// Capped by the shortest centre vector: a ScattererCount of 500 with 300 stored centres gives 300.
std::int32_t StoredScattererCount(const SimulationState& state) {
  const auto stored = static_cast<std::int32_t>(std::min({state.ScatX.size(), state.ScatY.size(), state.ScatZ.size()}));
  return std::min(state.ScattererCount, stored);
}

MediumView MediumOf(const SimulationState& state) {
  return {StoredScattererCount(state),
          state.ScattererRadius,
          {state.CavityLx, state.CavityLy, state.CavityL, state.WallReflection, state.OutputReflection},
          state.ScatX.data(),
          state.ScatY.data(),
          state.ScatZ.data()};
}

Parameters ParametersOf(const SimulationState& state) {
  return {state.ScattererCount,
          state.ScattererRadius,
          {state.CavityLx, state.CavityLy, state.CavityL, state.WallReflection, state.OutputReflection},
          {state.DirX, state.DirY, state.DirZ},
          state.MonteCarloSteps};
}

Photon PhotonOf(const SimulationState& state) {
  return {{state.PosX, state.PosY, state.PosZ},
          {state.DirX, state.DirY, state.DirZ},
          state.PathLength,
          state.ScatterCount,
          state.PathDone,
          state.PhotonWeight,
          state.WallReflectionCount,
          state.PathTransmitted,
          state.PathReflected,
          state.PathLost};
}

void StorePhoton(const Photon& photon, SimulationState& state) {
  state.PosX = photon.position.x;
  state.PosY = photon.position.y;
  state.PosZ = photon.position.z;
  state.DirX = photon.direction.x;
  state.DirY = photon.direction.y;
  state.DirZ = photon.direction.z;
  state.PathLength = photon.length;
  state.ScatterCount = photon.scatterings;
  state.PathDone = photon.done;
  state.PhotonWeight = photon.weight;
  state.WallReflectionCount = photon.wallReflections;
  state.PathTransmitted = photon.transmitted;
  state.PathReflected = photon.reflected;
  state.PathLost = photon.lost;
}

// The histogram is passed by reference and changes in place. The photon changes only through the
// copy written back below.
StepResult PhotonStep(SimulationState& state, const ScattererGrid* grid) {
  Photon photon = PhotonOf(state);
  try {
    const StepResult step = PhotonStep(MediumOf(state), photon, state.FlightHistogram, grid);
    StorePhoton(photon, state);
    return step;
  } catch (...) {
    // Writing back on failure keeps a partly done step, such as a move made before the throw.
    StorePhoton(photon, state);  // what the step changed before it failed stays
    throw;
  }
}

}  // namespace photonsim
