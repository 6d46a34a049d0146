#pragma once

#include <array>
#include <cstdint>

#include "simulation/numbers/simd_target.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// Philox4x32-10 (Random123) keyed by the run's seed: the four words of block
// `block` of path `path`'s stream. The counter is (block low, block high,
// path low, path high) in 32-bit words, the key (seed low, seed high).
std::array<std::uint32_t, 4> PhiloxBlock(std::uint64_t seed, std::uint64_t path, std::uint64_t block);

// Blocks `first` to `first` + `count` - 1 of path `path`'s stream, PhiloxBlock's
// words bit for bit, written block after block to `words` (4 `count` words);
// computed many blocks at a time in vector lanes.
void PhiloxBlocks(std::uint64_t seed, std::uint64_t path, std::uint64_t first, std::int32_t count, std::uint32_t* words,
                  SimdTarget target = BestSimdTarget());

// `count` fractions in [0, 1) of path `path`'s stream from block `first` on,
// drawn as the centres' coordinates are: fraction d is half d mod 2 of
// block first + d / 2.
void PhiloxFractions(std::uint64_t seed, std::uint64_t path, std::uint64_t first, std::int32_t count,
                     double* fractions);

// Path `path`'s `count` centres. Draw d (x, y and z of centre 0, then of
// centre 1, ...) is half d mod 2 of block d / 2: the 64-bit number whose low
// word is word 2h and high word is word 2h + 1; its top 53 bits over 2^53
// times the cavity's size is the coordinate. Depends only on (seed, path);
// every target gives the same centres.
void PlacePhiloxCentres(std::int32_t count, const Cavity& cavity, std::uint64_t seed, std::uint64_t path, double* x,
                        double* y, double* z, SimdTarget target = BestSimdTarget());

}  // namespace photonsim
