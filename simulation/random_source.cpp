#include "simulation/random_source.h"

namespace photonsim {

double NextRandom(std::uint32_t& seed) {
  seed = seed * RandomMultiplier + RandomIncrement;  // unsigned: wraps modulo 2^32
  return static_cast<double>(seed) / RandomScale;
}

std::uint32_t AdvanceSeed(std::uint32_t seed, std::uint64_t draws) {
  // Composes the affine map x -> a x + c with itself by repeated squaring
  // (F. Brown, "Random number generation with arbitrary strides", 1994).
  std::uint32_t multiplier = 1u, increment = 0u;
  std::uint32_t stepMultiplier = RandomMultiplier, stepIncrement = RandomIncrement;
  for (; draws > 0; draws >>= 1) {
    if (draws & 1u) {
      multiplier *= stepMultiplier;
      increment = increment * stepMultiplier + stepIncrement;
    }
    stepIncrement = (stepMultiplier + 1u) * stepIncrement;
    stepMultiplier *= stepMultiplier;
  }
  return multiplier * seed + increment;
}

}  // namespace photonsim
