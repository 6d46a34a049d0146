#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulation/medium/lazy_medium.h"
#include "simulation/medium/medium.h"
#include "simulation/medium/random_source.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/source.h"

namespace photonsim {

// The generators a run's media may come from.
enum class Generator {
  Lcg,     // the window's: path k's medium follows path k - 1's in one stream of period 2^32
  Philox,  // counter-based: path k's medium is stream (seed, k), which never repeats
  Lazy,    // path k's medium drawn from stream (seed, k) only where its photon comes near
};

// Where the medium of each path of a run comes from.
struct MediaSource {
  Generator generator = Generator::Lcg;
  RandomSource origin;     // Lcg: where path 0's medium starts drawing (a fresh start by default)
  std::uint64_t seed = 0;  // Philox and Lazy: the key
  std::size_t lazyMemory = DefaultLazyMemory;  // Lazy: the bytes a path's drawn cells may take

  // Path `path`'s medium, in O(1) draws for Philox and O(log path) steps for
  // Lcg; a lazy one placed whole.
  void Place(Medium& medium, const Parameters& parameters, std::int64_t path) const;
  // The draws path `path`'s photon enters by, none for the pencil: with Lcg
  // the EntryDrawCount draws after its medium, with Philox blocks of the
  // path's stream from PhiloxEntryBlock, far past any medium's, with Lazy too.
  EntryDraws Entry(const Parameters& parameters, std::int64_t path) const;
};

inline constexpr std::uint64_t PhiloxEntryBlock = std::uint64_t{1} << 63;

// The lcg's draws repeat after 2^32 / (3N + entry draws) paths: the warning
// for a run that draws the media of paths 0 to `pathsDrawn` - 1, or none when
// they are all distinct (always with Philox, or without draws).
std::optional<std::string> MediaRepeatWarning(const MediaSource& media, std::int32_t scatterers,
                                              std::uint64_t pathsDrawn, std::uint64_t entryDraws = 0);

}  // namespace photonsim
