#include "simulation/medium/random_source.h"

#include <algorithm>

namespace photonsim {

double NextRandom(std::uint32_t& seed) {
  seed = seed * RandomMultiplier + RandomIncrement;  // unsigned: wraps modulo 2^32
  return static_cast<double>(seed) / RandomScale;
}

RandomJump RandomJump::Over(std::uint64_t draws) {
  // Composes the affine map x -> a x + c with itself by repeated squaring
  // (F. Brown, "Random number generation with arbitrary strides", 1994).
  RandomJump jump;
  std::uint32_t stepMultiplier = RandomMultiplier, stepIncrement = RandomIncrement;
  for (; draws > 0; draws >>= 1) {
    if (draws & 1u) {
      jump.multiplier *= stepMultiplier;
      jump.increment = jump.increment * stepMultiplier + stepIncrement;
    }
    stepIncrement = (stepMultiplier + 1u) * stepIncrement;
    stepMultiplier *= stepMultiplier;
  }
  return jump;
}

RandomSource RandomSource::AfterPaths(std::uint64_t paths, std::int32_t scatterers, std::uint64_t entryDraws) const {
  // The product may wrap modulo 2^64, a multiple of the period: the seed is
  // still the right one.
  const std::uint64_t drawsPerPath =
      DrawsPerScatterer * static_cast<std::uint64_t>(std::max(scatterers, 0)) + entryDraws;
  RandomSource source = *this;
  source.Advance(drawsPerPath * paths);
  return source;
}

}  // namespace photonsim
