#include "simulation/set_up.h"

#include <algorithm>
#include <cstddef>

#include "simulation/number_text.h"
#include "simulation/random_source.h"
#include "simulation/simulation_error.h"

namespace photonsim {
namespace {

void Grow(std::vector<double>& centres, std::size_t needed) {
  if (centres.size() < needed) centres.resize(needed, 0.0);
}

void EnsureCentreStorage(SimulationState& state, std::int32_t count) {
  const auto needed = static_cast<std::size_t>(std::max(count, 0));
  Grow(state.ScatX, needed);
  Grow(state.ScatY, needed);
  Grow(state.ScatZ, needed);
}

std::int32_t ReadScattererCount(const std::string& text) {
  const std::int32_t count = TextToInteger(text);
  if (count > MaxScatterers) {
    throw SimulationError("'" + text + "' is too many scatterers: at most " + std::to_string(MaxScatterers));
  }
  return count;
}

}  // namespace

void ReadParameters(SimulationState& state, const ParameterTexts& texts, char localeSeparator) {
  const std::int32_t count = ReadScattererCount(texts.scatterers);
  // Storage first, so that a step after a later failing field still finds
  // every centre below the new count.
  EnsureCentreStorage(state, count);
  state.ScattererCount = count;
  state.ScattererRadius = TextToFloat(texts.radius, localeSeparator);
  state.CavityLx = TextToFloat(texts.lx, localeSeparator);
  state.CavityLy = TextToFloat(texts.ly, localeSeparator);
  state.CavityL = TextToFloat(texts.l, localeSeparator);
  state.DirX = TextToFloat(texts.xd, localeSeparator);
  state.DirY = TextToFloat(texts.yd, localeSeparator);
  state.DirZ = TextToFloat(texts.zd, localeSeparator);
  state.MonteCarloSteps = TextToInteger(texts.monteCarloSteps);
}

void PlacePhotonAndScatterers(SimulationState& state) {
  state.PosX = state.CavityLx / 2;
  state.PosY = state.CavityLy / 2;
  state.PosZ = 0.0;
  state.ScatterCount = 0;
  PlaceScatterers(state);
}

void SetUpMedium(SimulationState& state, const ParameterTexts& texts, char localeSeparator) {
  ReadParameters(state, texts, localeSeparator);
  PlacePhotonAndScatterers(state);
  state.PathLength = 0.0;
}

void PlaceScatterers(SimulationState& state) {
  EnsureCentreStorage(state, state.ScattererCount);
  for (std::int32_t i = 0; i < state.ScattererCount; ++i) {
    state.ScatX[i] = NextRandom(state.RandomSeed) * state.CavityLx;
    state.ScatY[i] = NextRandom(state.RandomSeed) * state.CavityLy;
    state.ScatZ[i] = NextRandom(state.RandomSeed) * state.CavityL;
  }
}

}  // namespace photonsim
