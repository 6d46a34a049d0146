#include "simulation/medium/philox_medium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace photonsim {

void PrintTo(SimdTarget target, std::ostream* out) { *out << SimdTargetName(target); }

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

// The lanes against Random123's scalar Philox: some millions of blocks of
// random keys and paths, from starts that carry into the counter's high word
// and wrap past 2^64, in runs of every length around the lane width.
TEST(PhiloxMedium, BlocksInLanesAreRandom123sOnEverySimdTarget) {
  const std::uint64_t starts[] = {0, 0xfffffff0u, ~std::uint64_t{0} - 20};
  for (const SimdTarget target : SupportedSimdTargets()) {
    SCOPED_TRACE(SimdTargetName(target));
    std::mt19937_64 random(20261217);
    std::vector<std::uint32_t> words;
    std::int64_t compared = 0;
    for (int request = 0; request < 3000; ++request) {
      const std::uint64_t seed = random(), path = random();
      const std::uint64_t first = request % 4 == 3 ? random() : starts[request % 4 % 3] + random() % 8;
      const auto count = static_cast<std::int32_t>(request < 100 ? request : 600 + random() % 40);
      words.assign(4 * static_cast<std::size_t>(count), 0);
      PhiloxBlocks(seed, path, first, count, words.data(), target);
      for (std::int32_t b = 0; b < count; ++b) {
        const std::array<std::uint32_t, 4> expected = PhiloxBlock(seed, path, first + static_cast<std::uint64_t>(b));
        const std::array<std::uint32_t, 4> got = {words[4 * b], words[4 * b + 1], words[4 * b + 2], words[4 * b + 3]};
        ASSERT_EQ(got, expected) << "seed " << seed << " path " << path << " block " << first + b;
      }
      compared += count;
    }
    EXPECT_GT(compared, 1800000);
  }
}

// Every count around every target's group of centres, and a few hundred
// random keys and paths (some millions of draws), give the documented
// mapping, read here off Random123's scalar blocks.
TEST(PhiloxMedium, PlacesTheDocumentedMappingForEveryCountOnEverySimdTarget) {
  const Cavity cavity{30, 70, 0.5};
  const double sizes[3] = {cavity.lx, cavity.ly, cavity.l};
  struct Placing {
    std::uint64_t seed, path;
    std::int32_t count;
  };
  std::vector<Placing> placings;
  for (const std::int32_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1001})
    placings.push_back({0x9e3779b97f4a7c15u, 1000 + static_cast<std::uint64_t>(count), count});
  std::mt19937_64 random(20261217);
  for (int k = 0; k < 300; ++k) placings.push_back({random(), random(), static_cast<std::int32_t>(random() % 4000)});
  for (const SimdTarget target : SupportedSimdTargets()) {
    SCOPED_TRACE(SimdTargetName(target));
    std::int64_t compared = 0;
    for (const Placing& placing : placings) {
      const auto [seed, path, count] = placing;
      std::vector<double> centres[3];
      for (auto& axis : centres) axis.assign(static_cast<std::size_t>(count) + 1, -1.0);
      PlacePhiloxCentres(count, cavity, seed, path, centres[0].data(), centres[1].data(), centres[2].data(), target);
      for (std::int32_t draw = 0; draw < 3 * count; ++draw) {
        const std::array<std::uint32_t, 4> words = PhiloxBlock(seed, path, static_cast<std::uint64_t>(draw / 2));
        const std::uint64_t bits = (std::uint64_t{words[2 * (draw % 2) + 1]} << 32 | words[2 * (draw % 2)]) >> 11;
        const double expected = static_cast<double>(bits) / 9007199254740992.0 * sizes[draw % 3];
        ASSERT_EQ(centres[draw % 3][static_cast<std::size_t>(draw / 3)], expected)
            << "seed " << seed << " path " << path << " count " << count << " draw " << draw;
      }
      for (const auto& axis : centres) EXPECT_EQ(axis[static_cast<std::size_t>(count)], -1.0) << "written past the end";
      compared += 3 * count;
    }
    EXPECT_GT(compared, 1000000);
  }
}

// Random123's known answers through one target's lanes: each answer's block
// at every place of a run of 70, so that it falls in every lane of every
// vector of a group (32 blocks at most) and in the scalar rest after two, the counter wrapping past 2^64
// around it; every other block as Random123's scalar Philox gives it.
class PhiloxLanes : public testing::TestWithParam<SimdTarget> {};

TEST_P(PhiloxLanes, GiveRandom123sKnownAnswersInEveryLane) {
  const SimdTarget target = GetParam();
  const std::vector<SimdTarget> runs = SupportedSimdTargets();
  if (std::find(runs.begin(), runs.end(), target) == runs.end())
    GTEST_SKIP() << "this processor does not run " << SimdTargetName(target) << "; its lanes are not tested here";
  const struct {
    std::uint64_t seed, path, block;
    std::array<std::uint32_t, 4> words;
  } answers[] = {
      {0, 0, 0, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
      {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
      {0x299f31d0a4093822, 0x0370734413198a2e, 0x85a308d3243f6a88, {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
  };
  constexpr std::int32_t Run = 70;
  std::vector<std::uint32_t> words(4 * Run);
  for (const auto& answer : answers) {
    for (std::int32_t place = 0; place < Run; ++place) {
      const std::uint64_t first = answer.block - static_cast<std::uint64_t>(place);
      PhiloxBlocks(answer.seed, answer.path, first, Run, words.data(), target);
      for (std::int32_t b = 0; b < Run; ++b) {
        const std::array<std::uint32_t, 4> got = {words[4 * b], words[4 * b + 1], words[4 * b + 2], words[4 * b + 3]};
        const std::array<std::uint32_t, 4> expected =
            b == place ? answer.words : PhiloxBlock(answer.seed, answer.path, first + static_cast<std::uint64_t>(b));
        ASSERT_EQ(got, expected) << std::hex << "seed " << answer.seed << " block " << first + b << std::dec
                                 << ", place " << b << " of the run";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, PhiloxLanes,
                         testing::Values(SimdTarget::Baseline, SimdTarget::Avx2, SimdTarget::Avx512),
                         [](const testing::TestParamInfo<SimdTarget>& info) {
                           return std::string(SimdTargetName(info.param));
                         });

}  // namespace
}  // namespace photonsim
