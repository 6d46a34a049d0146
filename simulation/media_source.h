#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulation/medium.h"
#include "simulation/parameters.h"
#include "simulation/random_source.h"

namespace photonsim {

// The generators a run's media may come from.
enum class Generator {
  Lcg,     // the window's: path k's medium follows path k - 1's in one stream of period 2^32
  Philox,  // counter-based: path k's medium is stream (seed, k), which never repeats
};

// Where the medium of each path of a run comes from.
struct MediaSource {
  Generator generator = Generator::Lcg;
  RandomSource origin;     // Lcg: where path 0's medium starts drawing (a fresh start by default)
  std::uint64_t seed = 0;  // Philox: the key

  // Path `path`'s medium, in O(1) draws for Philox and O(log path) steps for Lcg.
  void Place(Medium& medium, const Parameters& parameters, std::int64_t path) const;
};

// The lcg's draws repeat after 2^32 / (3N) paths: the warning for a run that
// draws the media of paths 0 to `pathsDrawn` - 1, or none when they are all
// distinct (always with Philox, or without spheres).
std::optional<std::string> MediaRepeatWarning(const MediaSource& media, std::int32_t scatterers,
                                              std::uint64_t pathsDrawn);

}  // namespace photonsim
