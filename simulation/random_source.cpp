#include "simulation/random_source.h"

namespace photonsim {

double NextRandom(std::uint32_t& seed) {
  seed = seed * RandomMultiplier + RandomIncrement;  // unsigned: wraps modulo 2^32
  return static_cast<double>(seed) / 4294967296.0;
}

}  // namespace photonsim
