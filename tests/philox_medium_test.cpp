#include "simulation/philox_medium.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace photonsim {
namespace {

// Random123's known-answer vectors for Philox4x32-10 (its tests/kat_vectors),
// through the documented counter and key layout.
TEST(PhiloxMedium, GivesRandom123sKnownAnswers) {
  const struct {
    std::uint64_t seed, path, block;
    std::array<std::uint32_t, 4> words;
  } cases[] = {
      {0, 0, 0, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
      {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
      {0x299f31d0a4093822, 0x0370734413198a2e, 0x85a308d3243f6a88, {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
  };
  for (const auto& c : cases) EXPECT_EQ(PhiloxBlock(c.seed, c.path, c.block), c.words) << std::hex << c.seed;
}

// Three centres in a 30 × 70 × 50 cavity, from tests/reference/philox_centres.py,
// which computes Philox and the mapping to coordinates on its own.
TEST(PhiloxMedium, PlacesTheCentresOfTheDocumentedMapping) {
  using Centres = std::vector<std::array<double, 3>>;
  const struct {
    std::uint64_t seed, path;
    Centres centres;
  } cases[] = {
      {0,
       0,
       {{0x1.a6a652691f8adp+4, 0x1.5311e0ea1bffcp+5, 0x1.21ac42af69cafp+4},
        {0x1.1ce1ee26d1632p+0, 0x1.65c77d9655c88p+4, 0x1.b2cb90d1e183ap+3},
        {0x1.8e80b57173df6p+3, 0x1.ddfd6f54252fap+4, 0x1.1577293d55d08p+5}}},
      {0,
       1,
       {{0x1.c3092f7fb8018p+4, 0x1.20af81fd21085p+5, 0x1.5447b4c38c633p+5},
        {0x1.9a3cd931da01bp+3, 0x1.a045ae6f71130p+5, 0x1.092d0b4a53875p+5},
        {0x1.2c06cf790083cp+4, 0x1.c4ee05b94444bp+3, 0x1.7fd316f921286p+3}}},
      {12345,
       0,
       {{0x1.643f5d65a6d4ap+2, 0x1.f0e91afbcd1b2p+5, 0x1.cdbf646208e81p+2},
        {0x1.36126f28cca25p+4, 0x1.6f94ceb939441p+4, 0x1.1c8dc033870d3p+4},
        {0x1.1d943a5055b4ep+4, 0x1.ee82cb601766cp+4, 0x1.72621190ca480p+2}}},
      {12345,
       (std::uint64_t{1} << 40) + 3,
       {{0x1.8bbaa21c6574fp+4, 0x1.110cd3c8e9b78p-3, 0x1.4c1234fe848a0p+5},
        {0x1.34ccadff07ff2p+2, 0x1.abe79c00c70fcp-2, 0x1.9dc53aaa9371cp+1},
        {0x1.b7614dc07c22fp+4, 0x1.0264895a8c38ap+5, 0x1.477b1faab1080p+4}}},
  };
  for (const auto& c : cases) {
    std::vector<double> x(3), y(3), z(3);
    PlacePhiloxCentres(3, {30, 70, 50}, c.seed, c.path, x.data(), y.data(), z.data());
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(x[i], c.centres[i][0]) << c.seed << " " << c.path << " " << i;
      EXPECT_EQ(y[i], c.centres[i][1]) << c.seed << " " << c.path << " " << i;
      EXPECT_EQ(z[i], c.centres[i][2]) << c.seed << " " << c.path << " " << i;
    }
  }
}

}  // namespace
}  // namespace photonsim
