#include "simulation/medium/medium.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

struct CentreArrays {
  std::int32_t count;
  Cavity cavity;
  std::uint32_t seed;
  double* centres[3];
};

// Centres CentreLanes at a time: lane k follows the draws of centre i + k, and
// every lane jumps over the draws of the whole block, so the lanes are
// independent and vectorise. Each value is still the integer seed over 2^32
// times the size, exactly as one draw at a time gives it. Returns how many
// centres it placed, a multiple of CentreLanes.
constexpr std::int32_t CentreLanes = 8;

[[gnu::always_inline]] inline std::int32_t PlaceCentreBlocks(const CentreArrays& arrays) {
  const std::int32_t blocks = std::max(arrays.count, 0) / CentreLanes;
  if (blocks == 0) return 0;
  const RandomJump block = RandomJump::Over(DrawsPerScatterer * CentreLanes);
  std::uint32_t seeds[3][CentreLanes];
  for (std::int32_t k = 0; k < CentreLanes; ++k) {
    for (std::uint64_t axis = 0; axis < 3; ++axis)
      seeds[axis][k] = AdvanceSeed(arrays.seed, DrawsPerScatterer * static_cast<std::uint64_t>(k) + axis + 1);
  }
  const double sizes[3] = {arrays.cavity.lx, arrays.cavity.ly, arrays.cavity.l};
  // A seed is an integer below 2^32: over 2^32 and times 2^-32 are both exact.
  constexpr double inverseScale = 1 / RandomScale;
  for (std::int32_t b = 0; b < blocks; ++b) {
    for (int axis = 0; axis < 3; ++axis) {
      double* const out = arrays.centres[axis] + static_cast<std::ptrdiff_t>(b) * CentreLanes;
      for (std::int32_t k = 0; k < CentreLanes; ++k) {
        // Converted through a signed integer, which vectorises; exact either way.
        const double drawn =
            static_cast<double>(static_cast<std::int32_t>(seeds[axis][k] ^ 0x80000000u)) + 2147483648.0;
        out[k] = drawn * inverseScale * sizes[axis];
        seeds[axis][k] = seeds[axis][k] * block.multiplier + block.increment;
      }
    }
  }
  return blocks * CentreLanes;
}

std::int32_t PlaceCentreBlocksBaseline(const CentreArrays& arrays) { return PlaceCentreBlocks(arrays); }
#if PHOTONSIM_X86_64_TARGETS
PHOTONSIM_TARGET_AVX2 std::int32_t PlaceCentreBlocksAvx2(const CentreArrays& arrays) {
  return PlaceCentreBlocks(arrays);
}
PHOTONSIM_TARGET_AVX512 std::int32_t PlaceCentreBlocksAvx512(const CentreArrays& arrays) {
  return PlaceCentreBlocks(arrays);
}
#endif

constexpr SimdVariants<std::int32_t (*)(const CentreArrays&)> PlaceCentreBlocksFor =
    PHOTONSIM_SIMD_VARIANTS(PlaceCentreBlocksBaseline, PlaceCentreBlocksAvx2, PlaceCentreBlocksAvx512);

}  // namespace

void GrowCentres(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z, std::int32_t count) {
  const auto needed = static_cast<std::size_t>(std::max(count, 0));
  for (std::vector<double>* centres : {&x, &y, &z}) {
    if (centres->size() < needed) centres->resize(needed, 0.0);
  }
}

void PlaceCentres(std::int32_t count, const Cavity& cavity, RandomSource& random, double* x, double* y, double* z,
                  SimdTarget target) {
  std::int32_t placed = PlaceCentreBlocksFor.For(target)({count, cavity, random.Seed(), {x, y, z}});
  random.Advance(DrawsPerScatterer * static_cast<std::uint64_t>(placed));
  for (; placed < count; ++placed) {
    x[placed] = random.Next() * cavity.lx;
    y[placed] = random.Next() * cavity.ly;
    z[placed] = random.Next() * cavity.l;
  }
}

void SizeMedium(Medium& medium, const Parameters& parameters) {
  // The front ends hold an eager count to the cap, so that it fits 32 bits.
  if (parameters.scatterers > MaxScatterers) {
    throw SimulationError("an eager medium holds at most " + std::to_string(MaxScatterers) + " scatterers, not " +
                          std::to_string(parameters.scatterers));
  }
  medium.scatterers = static_cast<std::int32_t>(std::max<std::int64_t>(parameters.scatterers, 0));
  medium.radius = parameters.radius;
  medium.cavity = parameters.cavity;
  medium.absorption = parameters.absorption;
  GrowCentres(medium.x, medium.y, medium.z, medium.scatterers);
}

void PlaceMedium(Medium& medium, const Parameters& parameters, RandomSource& random, SimdTarget target) {
  SizeMedium(medium, parameters);
  PlaceCentres(medium.scatterers, medium.cavity, random, medium.x.data(), medium.y.data(), medium.z.data(), target);
}

}  // namespace photonsim
