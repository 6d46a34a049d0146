/*
 * Tests the 32-bit linear congruential generator, whose seed steps to seed·134775813 + 1 mod 2^32
 * and whose draw is the new seed over 2^32. AdvanceSeed must jump exactly as far as repeated draws
 * and must return to the same seed after RandomPeriod draws. RandomSource wraps both, and AtPath
 * places path k after 3·N·k draws.
 */
#include "simulation/medium/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace photonsim {
namespace {

TEST(NextRandom, FirstDrawsFromAFreshSeed) {
  std::uint32_t seed = 0;
  // From seed 0 the seed becomes 1, so the draw is 1/2^32. The next seed is 134775814.
  EXPECT_EQ(NextRandom(seed), 0x1p-32);
  EXPECT_EQ(seed, 1u);
  EXPECT_EQ(NextRandom(seed), (134775813.0 + 1.0) / 4294967296.0);
}

TEST(NextRandom, WrapsModulo2To32AndStaysBelowOne) {
  // Reference in 64-bit arithmetic, reduced explicitly.
  std::uint64_t reference = 0xFFFFFFF0u;
  std::uint32_t seed = 0xFFFFFFF0u;
  for (int draw = 0; draw < 100000; ++draw) {
    reference = (reference * 134775813u + 1u) % 4294967296u;
    const double value = NextRandom(seed);
    ASSERT_EQ(seed, reference);
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
  }
}

TEST(AdvanceSeed, JumpsAsFarAsThatManyDraws) {
  for (const std::uint32_t start : {0u, 1u, 0xdeadbeefu, 0xffffffffu}) {
    std::uint32_t seed = start;
    std::uint64_t drawn = 0;
    for (const std::uint64_t draws : {0u, 1u, 2u, 3u, 12000u, 123457u, 1000003u}) {
      for (; drawn < draws; ++drawn) NextRandom(seed);
      EXPECT_EQ(AdvanceSeed(start, draws), seed) << start << " after " << draws;
    }
  }
}

TEST(AdvanceSeed, ComesBackAfterAFullPeriod) {
  for (const std::uint32_t start : {0u, 12345u}) {
    EXPECT_EQ(AdvanceSeed(start, RandomPeriod), start);
    // A full period and 5 more draws land where 5 draws do. Half a period must not land on the
    // start.
    EXPECT_EQ(AdvanceSeed(start, RandomPeriod + 5), AdvanceSeed(start, 5));
    EXPECT_NE(AdvanceSeed(start, RandomPeriod / 2), start);
  }
}

TEST(RandomSource, DrawsAndJumpsAsTheSeedFunctionsDo) {
  RandomSource source(12345u);
  std::uint32_t seed = 12345u;
  EXPECT_EQ(source.Next(), NextRandom(seed));
  source.Advance(1000);
  EXPECT_EQ(source.Seed(), AdvanceSeed(seed, 1000));
}

// Path k's medium starts after the 3 N draws of each path before it.
TEST(RandomSource, StandsAtEachPathsMediumWhereAFreshRunDrawsIt) {
  RandomSource run;
  for (std::uint64_t path = 0; path < 5; ++path) {
    EXPECT_EQ(RandomSource::AtPath(path, 7), run) << path;
    // 21 draws, 3 for each of the 7 scatterers, make up one path's medium.
    for (int draw = 0; draw < 21; ++draw) run.Next();
  }
  EXPECT_EQ(RandomSource::AtPath(3, 0), RandomSource());
  EXPECT_EQ(RandomSource::AtPath(3, -4), RandomSource()) << "a negative count places nothing";
  // 3 N k wraps modulo 2^64, a multiple of the period: 3 * 10^6 * (2^62 + 1)
  // draws are 3 * 10^6 draws modulo 2^32.
  EXPECT_EQ(RandomSource::AtPath((std::uint64_t{1} << 62) + 1, 1000000).Seed(), AdvanceSeed(0, 3000000));
}

}  // namespace
}  // namespace photonsim
