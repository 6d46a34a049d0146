#pragma once

#include <cstdint>

namespace photonsim {

inline constexpr std::uint32_t RandomMultiplier = 134775813u;
inline constexpr std::uint32_t RandomIncrement = 1u;
// A seed over this is the drawn fraction.
inline constexpr double RandomScale = 4294967296.0;
// The generator repeats itself after this many draws.
inline constexpr std::uint64_t RandomPeriod = std::uint64_t{1} << 32;
// A medium draws x, y and z of each centre.
inline constexpr std::uint64_t DrawsPerScatterer = 3;

// The 32-bit linear congruential generator: advances `seed` and returns it as
// a fraction of 2^32, in [0, 1).
double NextRandom(std::uint32_t& seed);

// What `draws` draws do to a seed: seed -> multiplier × seed + increment,
// modulo 2^32. Found in O(log draws) steps.
struct RandomJump {
  std::uint32_t multiplier = 1u;
  std::uint32_t increment = 0u;

  static RandomJump Over(std::uint64_t draws);
  std::uint32_t operator()(std::uint32_t seed) const { return multiplier * seed + increment; }
};

// The seed after `draws` calls of NextRandom.
inline std::uint32_t AdvanceSeed(std::uint32_t seed, std::uint64_t draws) { return RandomJump::Over(draws)(seed); }

// The generator as a value: its seed, the next draw and jumps.
class RandomSource {
 public:
  constexpr RandomSource() = default;  // a fresh start
  constexpr explicit RandomSource(std::uint32_t seed) : seed_(seed) {}

  // Where path `path` of a run from a fresh start draws its medium: after the
  // media of all the paths before it, each followed by its photon's
  // `entryDraws`.
  static RandomSource AtPath(std::uint64_t path, std::int32_t scatterers, std::uint64_t entryDraws = 0) {
    return RandomSource().AfterPaths(path, scatterers, entryDraws);
  }
  // This source after `paths` media of `scatterers` centres, each followed
  // by `entryDraws`.
  RandomSource AfterPaths(std::uint64_t paths, std::int32_t scatterers, std::uint64_t entryDraws = 0) const;

  double Next() { return NextRandom(seed_); }
  void Advance(std::uint64_t draws) { seed_ = AdvanceSeed(seed_, draws); }
  std::uint32_t Seed() const { return seed_; }
  bool operator==(const RandomSource&) const = default;

 private:
  std::uint32_t seed_ = 0;
};

}  // namespace photonsim
