#include "simulation/state/set_up.h"

#include "simulation/medium/medium.h"
#include "simulation/medium/random_source.h"

namespace photonsim {
namespace {

void EnsureCentreStorage(SimulationState& state, std::int32_t count) {
  GrowCentres(state.ScatX, state.ScatY, state.ScatZ, count);
}

}  // namespace

void StoreParameters(const Parameters& parameters, SimulationState& state) {
  // Storage first, so that a step after a later failing field still finds
  // every centre below the new count.
  EnsureCentreStorage(state, parameters.scatterers);
  state.ScattererCount = parameters.scatterers;
  state.ScattererRadius = parameters.radius;
  state.CavityLx = parameters.cavity.lx;
  state.CavityLy = parameters.cavity.ly;
  state.CavityL = parameters.cavity.l;
  state.DirX = parameters.direction.x;
  state.DirY = parameters.direction.y;
  state.DirZ = parameters.direction.z;
  state.MonteCarloSteps = parameters.pathLimit;
  state.WallReflection = parameters.cavity.wallReflection;
  state.OutputReflection = parameters.cavity.outputReflection;
}

void ReadParameters(SimulationState& state, const ParameterTexts& texts, char localeSeparator) {
  // The fields before a failing text are converted; the others keep the
  // state's values, so storing all of them is storing the converted ones.
  Parameters parameters = ParametersOf(state);
  try {
    ConvertParameters(texts, localeSeparator, parameters);
  } catch (...) {
    StoreParameters(parameters, state);
    throw;
  }
  StoreParameters(parameters, state);
}

void PlacePhotonAndScatterers(SimulationState& state) {
  state.PosX = state.CavityLx / 2;
  state.PosY = state.CavityLy / 2;
  state.PosZ = 0.0;
  state.ScatterCount = 0;
  state.PhotonWeight = 1.0;
  state.WallReflectionCount = 0;
  state.PathTransmitted = 0.0;
  state.PathReflected = 0.0;
  state.PathLost = 0.0;
  PlaceScatterers(state);
}

void SetUpMedium(SimulationState& state, const ParameterTexts& texts, char localeSeparator) {
  ReadParameters(state, texts, localeSeparator);
  PlacePhotonAndScatterers(state);
  state.PathLength = 0.0;
}

void PlaceScatterers(SimulationState& state, SimdTarget target) {
  EnsureCentreStorage(state, state.ScattererCount);
  RandomSource random(state.RandomSeed);
  PlaceCentres(state.ScattererCount, {state.CavityLx, state.CavityLy, state.CavityL}, random, state.ScatX.data(),
               state.ScatY.data(), state.ScatZ.data(), target);
  state.RandomSeed = random.Seed();
}

}  // namespace photonsim
