#include "simulation/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace photonsim {
namespace {

TEST(NextRandom, FirstDrawsFromAFreshSeed) {
  std::uint32_t seed = 0;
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

}  // namespace
}  // namespace photonsim
