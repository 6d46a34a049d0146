// The diffusion fit on the transmitted path lengths of a continuum walk
// (tests/slab_walk.h) with ℓ* = ℓ known, in slabs thick enough for
// diffusion theory. bench/diffusion_fit_bias measures the thinner ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "simulation/fit/diffusion_fit.h"
#include "tests/slab_walk.h"

namespace photonsim {
namespace {

constexpr double MeanFreePath = 1;
constexpr double MostBias = 0.03;
constexpr int Bins = 200;  // of L / 2, out to 100 L: the light of a thick slab comes some 10 L late

TimeHistogram TransmittedLengths(double thickness, int walkers, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const double width = thickness / 2;
  TimeHistogram histogram{{}, std::vector<double>(Bins, 0.0)};
  for (int i = 0; i <= Bins; ++i) histogram.edges.push_back(i * width);
  for (int walker = 0; walker < walkers; ++walker) {
    const SlabExit exit = WalkThroughSlab(random, MeanFreePath, thickness);
    const auto bin = static_cast<std::size_t>(exit.length / width);
    if (exit.transmitted && bin < Bins) histogram.counts[bin] += 1;
  }
  return histogram;
}

TEST(DiffusionFitOfAWalk, FindsTheTransportMeanFreePathOfAThickClearSlabWithin3Percent) {
  const DiffusionFit fit = FitDiffusion(TransmittedLengths(20, 400000, 1), {.thickness = 20, .fitAbsorption = false});
  EXPECT_TRUE(fit.converged);
  EXPECT_NEAR(fit.transportMeanFreePath.value, MeanFreePath, MostBias * MeanFreePath)
      << "± " << fit.transportMeanFreePath.standardError << ", chi2/dof " << fit.reducedChiSquared;
}

TEST(DiffusionFitOfAWalk, FindsTheTransportMeanFreePathAndNoAbsorptionInAThickerSlab) {
  const DiffusionFit fit = FitDiffusion(TransmittedLengths(40, 800000, 2), {.thickness = 40});
  EXPECT_TRUE(fit.converged);
  EXPECT_NEAR(fit.transportMeanFreePath.value, MeanFreePath, MostBias * MeanFreePath)
      << "± " << fit.transportMeanFreePath.standardError << ", chi2/dof " << fit.reducedChiSquared;
  EXPECT_LT(std::fabs(fit.absorption.value), 3 * fit.absorption.standardError) << fit.absorption.value;
}

}  // namespace
}  // namespace photonsim
