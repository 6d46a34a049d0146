// The bias of the diffusion fit: ℓ* fitted to the transmitted path lengths
// of a continuum walk (tests/slab_walk.h, ℓ* = ℓ = 1) through slabs of
// L = 5, 10, 20 and 40 ℓ, in bins of L / 2 out to 100 L (L / 20 out to 20 L
// for the thin ones), the default window. Prints, for μa held at 0 and for
// μa fitted, the mean fitted ℓ* / ℓ over SEEDS walks with its standard
// error, and the mean χ² / dof.
// Usage: diffusion_fit_bias [TRANSMITTED_PATHS_A_WALK [SEEDS]]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "simulation/fit/diffusion_fit.h"
#include "tests/continuum_walk.h"
#include "tests/slab_walk.h"

namespace {

using namespace photonsim;

TimeHistogram TransmittedLengths(double thickness, double binWidth, int bins, long transmitted, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  TimeHistogram histogram{{}, std::vector<double>(static_cast<std::size_t>(bins), 0.0)};
  for (int i = 0; i <= bins; ++i) histogram.edges.push_back(i * binWidth);
  for (long counted = 0; counted < transmitted;) {
    const SlabExit exit = WalkThroughSlab(random, 1.0, thickness);
    if (!exit.transmitted) continue;
    ++counted;
    const auto bin = static_cast<std::size_t>(exit.length / binWidth);
    if (bin < histogram.counts.size()) histogram.counts[bin] += 1;
  }
  return histogram;
}

}  // namespace

int main(int argc, char** argv) {
  const long transmitted = argc > 1 ? std::atol(argv[1]) : 40000;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 4;
  std::printf("L/l  mu_a      l*/l fitted       chi2/dof\n");
  for (const double thickness : {5.0, 10.0, 20.0, 40.0}) {
    const bool thin = thickness < 20;
    for (const bool fitAbsorption : {false, true}) {
      Sample path;
      double chiSquared = 0;
      for (int seed = 1; seed <= seeds; ++seed) {
        const TimeHistogram histogram = thin ? TransmittedLengths(thickness, thickness / 20, 400, transmitted, seed)
                                             : TransmittedLengths(thickness, thickness / 2, 200, transmitted, seed);
        const DiffusionFit fit = FitDiffusion(histogram, {.thickness = thickness, .fitAbsorption = fitAbsorption});
        path.Add(fit.transportMeanFreePath.value);
        chiSquared += fit.reducedChiSquared;
      }
      std::printf("%3.0f  %-8s  %.4f ± %.4f   %.2f\n", thickness, fitAbsorption ? "fitted" : "held 0", path.Mean(),
                  path.StandardError(), chiSquared / seeds);
    }
  }
  return 0;
}
