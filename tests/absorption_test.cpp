// Absorption by weights: the host's exp(-MU_A length) on each exit, RHO a
// reflection off a sphere, the cut-off, and the shares that add up to 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/path/path_tracer.h"

namespace photonsim {
namespace {

constexpr double HostRate = 0.013;
constexpr double Reflectivity = 0.8;

Parameters Medium(std::int32_t scatterers) {
  return {.scatterers = scatterers,
          .radius = 2,
          .cavity = {30, 30, 40, 0.5, 0.3},
          .direction = {0.1, 0, 1},
          .absorption = {HostRate, Reflectivity}};
}

TEST(Absorption, AnEmptyBoxTransmitsThePencilByBeerLambert) {
  for (const double rate : {0.0, 0.01, 0.5}) {
    Parameters parameters{.scatterers = 0, .radius = 1, .cavity = {10, 10, 70}, .direction = {0, 0, 1}};
    parameters.absorption.rate = rate;
    const PathRecord record = PathTracer(parameters, SearchMethod::Grid).Trace(0);
    EXPECT_EQ(record.transmitted, std::exp(-rate * 70.0)) << rate;
    EXPECT_EQ(record.absorbed, rate == 0 ? 0.0 : 1.0 - std::exp(-rate * 70.0)) << rate;
  }
}

// The same path without absorption, each exit's share times RHO^k and the
// host's exp(-MU_A length): the photon's way does not depend on its weight.
TEST(Absorption, ExitsAreTheUnabsorbedOnesReweightedByTheirScatteringsAndLength) {
  const Parameters absorbing = Medium(300);
  Parameters clear = absorbing;
  clear.absorption = {};
  PathTracer withAbsorption(absorbing, SearchMethod::Grid), without(clear, SearchMethod::Grid);
  for (std::int64_t path = 0; path < 200; ++path) {
    const PathRecord a = withAbsorption.Trace(path), b = without.Trace(path);
    // The cut-off comes sooner with absorption: the exits before it agree.
    ASSERT_LE(a.exits.size(), b.exits.size()) << path;
    for (std::size_t i = 0; i < a.exits.size(); ++i) {
      const PathExit& exit = b.exits[i];
      const double expected = exit.share * std::pow(Reflectivity, exit.scatterings) * std::exp(-HostRate * exit.length);
      EXPECT_NEAR(a.exits[i].share, expected, 1e-12 * expected) << path << " exit " << i;
      EXPECT_EQ(a.exits[i].scatterings, exit.scatterings);
      EXPECT_EQ(a.exits[i].length, exit.length);
    }
  }
}

TEST(Absorption, TheSharesOfEveryPathAddUpToOne) {
  for (const std::int32_t scatterers : {0, 100, 1000, 3000}) {
    PathTracer tracer(Medium(scatterers), SearchMethod::Grid);
    for (std::int64_t path = 0; path < 100; ++path) {
      const PathRecord r = tracer.Trace(path);
      EXPECT_NEAR(r.transmitted + r.reflected + r.lost + r.absorbed + r.cutOff, 1.0, 1e-14)
          << scatterers << " spheres, path " << path;
      EXPECT_GE(r.absorbed, 0.0);
    }
  }
}

// Strong absorption among mirrors ends paths below the cut-off weight.
TEST(Absorption, APhotonAbsorbedBelowTheCutOffEndsThere) {
  Parameters parameters = Medium(2000);
  parameters.cavity.wallReflection = 1;
  parameters.cavity.outputReflection = 1;
  parameters.absorption = {1.0, 1.0};
  PathTracer tracer(parameters, SearchMethod::Grid);
  int cut = 0;
  for (std::int64_t path = 0; path < 50; ++path) {
    const PathRecord record = tracer.Trace(path);
    if (record.outcome != PathOutcome::CutOff) continue;
    ++cut;
    EXPECT_LT(record.cutOff, CutOffWeight);
    EXPECT_GT(record.length, -std::log(CutOffWeight) / 1.0 - 1e-9);
  }
  EXPECT_GT(cut, 0);
}

}  // namespace
}  // namespace photonsim
