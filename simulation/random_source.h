#pragma once

#include <cstdint>

namespace photonsim {

inline constexpr std::uint32_t RandomMultiplier = 134775813u;
inline constexpr std::uint32_t RandomIncrement = 1u;
// A seed over this is the drawn fraction.
inline constexpr double RandomScale = 4294967296.0;

// The 32-bit linear congruential generator: advances `seed` and returns it as
// a fraction of 2^32, in [0, 1).
double NextRandom(std::uint32_t& seed);

// The seed after `draws` calls of NextRandom, in O(log draws) steps.
std::uint32_t AdvanceSeed(std::uint32_t seed, std::uint64_t draws);

// The generator repeats itself after this many draws.
inline constexpr std::uint64_t RandomPeriod = std::uint64_t{1} << 32;

}  // namespace photonsim
