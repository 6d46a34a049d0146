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

// Centres CentreLanes at a time: lane k follows the draws of centre i + k, and
// every lane jumps over the draws of the whole block, so the lanes are
// independent and vectorise. Each value is still the integer seed over 2^32
// times the size, exactly as one draw at a time gives it. Returns how many
// centres it placed, a multiple of CentreLanes.
constexpr std::int32_t CentreLanes = 8;

[[gnu::always_inline]] inline std::int32_t PlaceCentreBlocks(SimulationState& state) {
  const std::int32_t blocks = std::max(state.ScattererCount, 0) / CentreLanes;
  if (blocks == 0) return 0;
  constexpr std::uint64_t drawsPerBlock = RandomDrawsPerScatterer * CentreLanes;
  const std::uint32_t increment = AdvanceSeed(0, drawsPerBlock);
  const std::uint32_t multiplier = AdvanceSeed(1, drawsPerBlock) - increment;
  std::uint32_t seeds[3][CentreLanes];
  for (std::int32_t k = 0; k < CentreLanes; ++k) {
    for (std::uint64_t axis = 0; axis < 3; ++axis)
      seeds[axis][k] =
          AdvanceSeed(state.RandomSeed, RandomDrawsPerScatterer * static_cast<std::uint64_t>(k) + axis + 1);
  }
  double* const centres[3] = {state.ScatX.data(), state.ScatY.data(), state.ScatZ.data()};
  const double sizes[3] = {state.CavityLx, state.CavityLy, state.CavityL};
  // A seed is an integer below 2^32: over 2^32 and times 2^-32 are both exact.
  constexpr double inverseScale = 1 / RandomScale;
  for (std::int32_t block = 0; block < blocks; ++block) {
    for (int axis = 0; axis < 3; ++axis) {
      double* const out = centres[axis] + static_cast<std::ptrdiff_t>(block) * CentreLanes;
      for (std::int32_t k = 0; k < CentreLanes; ++k) {
        // Converted through a signed integer, which vectorises; exact either way.
        const double drawn =
            static_cast<double>(static_cast<std::int32_t>(seeds[axis][k] ^ 0x80000000u)) + 2147483648.0;
        out[k] = drawn * inverseScale * sizes[axis];
        seeds[axis][k] = seeds[axis][k] * multiplier + increment;
      }
    }
  }
  return blocks * CentreLanes;
}

std::int32_t PlaceCentreBlocksBaseline(SimulationState& state) { return PlaceCentreBlocks(state); }
PHOTONSIM_TARGET_AVX2 std::int32_t PlaceCentreBlocksAvx2(SimulationState& state) { return PlaceCentreBlocks(state); }
PHOTONSIM_TARGET_AVX512 std::int32_t PlaceCentreBlocksAvx512(SimulationState& state) {
  return PlaceCentreBlocks(state);
}

constexpr SimdVariants<std::int32_t (*)(SimulationState&)> PlaceCentreBlocksFor = {
    &PlaceCentreBlocksBaseline, &PlaceCentreBlocksAvx2, &PlaceCentreBlocksAvx512};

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

void PlaceScatterers(SimulationState& state, SimdTarget target) {
  const std::int32_t count = state.ScattererCount;
  EnsureCentreStorage(state, count);
  std::int32_t placed = PlaceCentreBlocksFor.For(target)(state);
  std::uint32_t seed = AdvanceSeed(state.RandomSeed, RandomDrawsPerScatterer * static_cast<std::uint64_t>(placed));
  for (; placed < count; ++placed) {
    state.ScatX[placed] = NextRandom(seed) * state.CavityLx;
    state.ScatY[placed] = NextRandom(seed) * state.CavityLy;
    state.ScatZ[placed] = NextRandom(seed) * state.CavityL;
  }
  state.RandomSeed = seed;
}

}  // namespace photonsim
