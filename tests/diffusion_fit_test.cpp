// The diffusion fit on histograms drawn from its own formula with Poisson
// noise, where the true values are known, and its refusals.
#include "simulation/fit/diffusion_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simulation/fit/length_histogram.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Every expected count is this many paths times a bin's exit share, so a fit with its amplitude
// free should return about 1e6. The offset test hands the same number to the settings as the paths
// launched.
constexpr double Launched = 1e6;
// Five seeds per case, so the mean of the five squared pulls below is a χ² of 5 degrees of freedom
// over 5.
constexpr std::uint64_t Seeds[] = {1, 2, 3, 4, 5};
// The recovery table checks 90 fitted values; at 3 standard errors one run
// of it in four would see a chance excursion, at 3.5 one in twenty-five.
constexpr double MostStandardErrors = 3.5;

// Gives bins + 1 edges. Multiplying by i before dividing by bins keeps the integer step from
// truncating: EvenEdges(0.25, 25.25, 100) gives 0.25, 0.5, …, 25.25 in widths of 0.25, so bin 19
// starts at 5.
std::vector<double> EvenEdges(double from, double to, int bins) {
  std::vector<double> edges;
  for (int i = 0; i <= bins; ++i) edges.push_back(from + (to - from) * i / bins);
  return edges;
}

// Each bin's count is a Poisson draw whose mean is Launched times the formula's share of paths
// leaving through `face` in that bin, delayed by `offset`, and a seed always gives the same
// histogram. The shares are read from histogram.edges because `edges` has been moved into it.
TimeHistogram PoissonHistogram(const DiffusionSlab& slab, SlabFace face, std::vector<double> edges, double offset,
                               std::uint64_t seed) {
  std::mt19937_64 random(seed);
  TimeHistogram histogram{std::move(edges), {}};
  for (const double share : ExitShares(slab, face, histogram.edges, offset)) {
    // A fresh distribution per bin, since each bin has its own mean.
    histogram.counts.push_back(static_cast<double>(std::poisson_distribution<long>(Launched * share)(random)));
  }
  return histogram;
}

// A positive error is required as well: with an error of zero the bound below would admit only the
// exact truth.
void ExpectWithin(const FittedValue& fitted, double truth, const std::string& what) {
  EXPECT_GT(fitted.standardError, 0) << what;
  EXPECT_LE(std::fabs(fitted.value - truth), MostStandardErrors * fitted.standardError)
      << what << ": fitted " << fitted.value << " ± " << fitted.standardError << ", true " << truth;
}

// One slab and face to draw from, and the bins to draw into. The slab's fields run thickness,
// transport mean free path, absorption, speed, index ratio.
struct RecoveryCase {
  const char* name;
  DiffusionSlab slab;
  SlabFace face;
  std::vector<double> edges;
};

// Bins of L / 20 as the run's histogram has them for the thin slab; for the
// thick one, whose light comes some 10 L late, bins of L / 2.
const RecoveryCase RecoveryCases[] = {
    {"thin clear", {5, 1, 0, 1, 1}, SlabFace::Transmitting, EvenEdges(0.25, 25.25, 100)},
    {"thin absorbing", {5, 1, 0.02, 1, 1}, SlabFace::Transmitting, EvenEdges(0.25, 25.25, 100)},
    {"thick clear", {20, 1, 0, 1, 1}, SlabFace::Transmitting, EvenEdges(0, 1000, 100)},
    {"thick absorbing", {20, 1, 0.002, 1, 1.4}, SlabFace::Transmitting, EvenEdges(0, 1000, 100)},
    {"thin reflecting", {5, 1, 0.01, 1, 1}, SlabFace::Reflecting, EvenEdges(0.25, 25.25, 100)},
    {"10 mm in ps", {10, 0.1, 0.001, 0.299792458 / 1.4, 1.4}, SlabFace::Transmitting, EvenEdges(0, 12000, 120)},
};

// Errors far too wide would pass a bound of 3 of them: their squares' mean
// over the seeds, a χ² of 5 degrees of freedom over 5, must also stay above
// 0.1 (a chance of 1 in 100 for the right errors) and below 4 (1 in 1000).
constexpr double LeastMeanSquaredPull = 0.1;
constexpr double MostMeanSquaredPull = 4;

// For each case and seed the fit is given the true thickness, speed and index ratio, and must find
// ℓ*, μa and the amplitude itself. The pulls of ℓ* are gathered per case, so that the size of its
// errors is tested and not only the values.
TEST(DiffusionFit, RecoversTheTransportMeanFreePathAndAbsorptionOfItsOwnCurveWithinTheirErrors) {
  for (const RecoveryCase& c : RecoveryCases) {
    double squaredPulls = 0;
    for (const std::uint64_t seed : Seeds) {
      const std::string what = std::string(c.name) + ", seed " + std::to_string(seed);
      const DiffusionFitSettings settings{
          .face = c.face, .thickness = c.slab.thickness, .speed = c.slab.speed, .indexRatio = c.slab.indexRatio};
      // No offset here; the offset test below fits one.
      const DiffusionFit fit = FitDiffusion(PoissonHistogram(c.slab, c.face, c.edges, 0, seed), settings);
      EXPECT_TRUE(fit.converged) << what;
      ExpectWithin(fit.transportMeanFreePath, c.slab.transportMeanFreePath, what + ", l*");
      ExpectWithin(fit.absorption, c.slab.absorption, what + ", mu_a");
      ExpectWithin(fit.amplitude, Launched, what + ", amplitude");
      // Exact equality: the fit must derive D as speed × ℓ* / 3 from its own fitted ℓ*, so speed 1
      // and ℓ* 1.02 give 0.34.
      EXPECT_EQ(fit.diffusionConstant.value, c.slab.speed * fit.transportMeanFreePath.value / 3) << what;
      // Poisson noise alone: χ² / dof near 1, within 4 of its standard deviations √(2 / dof).
      EXPECT_LT(std::fabs(fit.reducedChiSquared - 1), 4 * std::sqrt(2.0 / fit.degreesOfFreedom)) << what;
      // The miss in units of the fit's own error; if the errors are right, it has mean 0 and
      // variance 1.
      const double pull =
          (fit.transportMeanFreePath.value - c.slab.transportMeanFreePath) / fit.transportMeanFreePath.standardError;
      squaredPulls += pull * pull;
    }
    // std::size(Seeds) is 5; the division makes it a double.
    const double meanSquaredPull = squaredPulls / std::size(Seeds);
    EXPECT_GT(meanSquaredPull, LeastMeanSquaredPull) << c.name;
    EXPECT_LT(meanSquaredPull, MostMeanSquaredPull) << c.name;
  }
}

// With fitAmplitude off, the amplitude is held at settings.launched, the same 1e6 the counts were
// drawn with. The fit must then find the delay of 1.5 alongside ℓ* and μa, and return the held
// amplitude exactly, with zero error.
TEST(DiffusionFit, RecoversAnOffsetWithTheAmplitudeHeldAtThePathsLaunched) {
  const DiffusionSlab slab{5, 1, 0.01, 1, 1};
  const double offset = 1.5;
  for (const std::uint64_t seed : Seeds) {
    const std::string what = "seed " + std::to_string(seed);
    DiffusionFitSettings settings{.thickness = 5, .fitOffset = true, .fitAmplitude = false, .launched = Launched};
    const DiffusionFit fit = FitDiffusion(
        PoissonHistogram(slab, SlabFace::Transmitting, EvenEdges(0.25, 25.25, 100), offset, seed), settings);
    EXPECT_TRUE(fit.converged) << what;
    ExpectWithin(fit.offset, offset, what + ", offset");
    ExpectWithin(fit.transportMeanFreePath, 1, what + ", l*");
    ExpectWithin(fit.absorption, 0.01, what + ", mu_a");
    EXPECT_EQ(fit.amplitude.value, Launched);
    EXPECT_EQ(fit.amplitude.standardError, 0.0);
  }
}

// In the short histogram the peak is 100 at bin 3, and a bin stays in while it holds at least
// share × 100. At 0.02, bin 5's 2 stays and the window reaches bin 6. At 0.03, bin 5 falls below
// 3, so the window stops at 4 without jumping to bin 6's 30. At 0.3, bin 1's 3 drops out. At 1,
// only the peak remains.
TEST(DiffusionFit, TheWindowIsThePeakOutToAShareOfItOrTheCallers) {
  const std::vector<double> counts{0, 3, 40, 100, 60, 2, 30, 0};
  EXPECT_EQ(WindowAroundPeak(counts, 0.02), (FitWindow{1, 6}));
  EXPECT_EQ(WindowAroundPeak(counts, 0.03), (FitWindow{1, 4}));
  EXPECT_EQ(WindowAroundPeak(counts, 0.3), (FitWindow{2, 4}));
  EXPECT_EQ(WindowAroundPeak(counts, 1), (FitWindow{3, 3}));

  const DiffusionSlab slab{5, 1, 0, 1, 1};
  const TimeHistogram histogram = PoissonHistogram(slab, SlabFace::Transmitting, EvenEdges(0.25, 25.25, 100), 0, 7);
  DiffusionFitSettings settings{.thickness = 5, .fitAbsorption = false};
  // By default the bins around the peak, from the first after the unscattered light's, 20 (from 5.25 on).
  const FitWindow aroundPeak = WindowAroundPeak(histogram.counts, 0.01);
  // The check below means something only if the peak's own window would begin before bin 20, so
  // that the default visibly cuts it there.
  ASSERT_LT(aroundPeak.firstBin, 20);
  // The default keeps the peak window's last bin and raises its first to 20.
  EXPECT_EQ(FitDiffusion(histogram, settings).window, (FitWindow{20, aroundPeak.lastBin}));
  // Windows include both ends: bins 20 to 60 are 41, and the two values fitted with absorption off
  // leave 39 degrees of freedom.
  settings.window = FitWindow{20, 60};
  const DiffusionFit fit = FitDiffusion(histogram, settings);
  EXPECT_EQ(fit.window, (FitWindow{20, 60}));
  EXPECT_EQ(fit.degreesOfFreedom, 41 - 2);
  // Not fitted, absorption stays at zero with no error.
  EXPECT_EQ(fit.absorption.value, 0.0);
  EXPECT_EQ(fit.absorption.standardError, 0.0);
}

TEST(DiffusionFit, LeavesTheUnscatteredLightOutOfTheDefaultWindow) {
  // A slab of 5 ℓ lets e^-5 of the light through unscattered, all of it at
  // s = L: more than the diffuse light's peak bin holds.
  const DiffusionSlab slab{5, 1, 0, 1, 1};
  TimeHistogram histogram = PoissonHistogram(slab, SlabFace::Transmitting, EvenEdges(0.25, 25.25, 100), 0, 10);
  // Edges run 0.25 + 0.25 i, so bin 19 spans [5, 5.25) and holds the path length s = L = 5 of
  // light that crossed unscattered.
  const std::size_t ballisticBin = 19;  // from 5 to 5.25
  ASSERT_EQ(histogram.edges[ballisticBin], 5.0);
  // About 6738 paths, e^-5 of the million, rounded to a whole count.
  histogram.counts[ballisticBin] += std::round(Launched * std::exp(-5.0));
  const DiffusionFit fit = FitDiffusion(histogram, {.thickness = 5, .fitAbsorption = false});
  // The default window still begins after the spike, so the spike cannot pull ℓ* off.
  EXPECT_EQ(fit.window.firstBin, 20);
  ExpectWithin(fit.transportMeanFreePath, 1, "l*");
}

// Recomputes χ² over the window from FittedCounts, weighing each squared residual by the curve
// floored at 1. Agreement to 1e-9 relative pins FittedCounts to the curve and weighting that gave
// fit.chiSquared.
TEST(DiffusionFit, TheFittedCountsAreTheCurveOverTheHistogram) {
  const DiffusionSlab slab{5, 1, 0.01, 1, 1};
  const TimeHistogram histogram = PoissonHistogram(slab, SlabFace::Transmitting, EvenEdges(0.25, 25.25, 100), 0, 8);
  const DiffusionFitSettings settings{.thickness = 5};
  const DiffusionFit fit = FitDiffusion(histogram, settings);
  const std::vector<double> curve = FittedCounts(fit, settings, histogram.edges);
  ASSERT_EQ(curve.size(), histogram.counts.size());
  double chiSquared = 0;
  for (int bin = fit.window.firstBin; bin <= fit.window.lastBin; ++bin) {
    const double difference = histogram.counts[static_cast<std::size_t>(bin)] - curve[static_cast<std::size_t>(bin)];
    chiSquared += difference * difference / std::max(curve[static_cast<std::size_t>(bin)], 1.0);
  }
  EXPECT_NEAR(chiSquared, fit.chiSquared, 1e-9 * fit.chiSquared);
}

TEST(DiffusionFit, TakesARunsHistogramWithItsBinsOfATwentiethOfTheLength) {
  FlightHistogram run{};
  run[0] = 2;
  run[99] = 0.5;
  // With L = 40, a twentieth is 2: run[0] becomes the bin [2, 4) and run[99] the bin [200, 202),
  // 100 bins on 101 edges.
  const TimeHistogram histogram = LengthHistogram(run, 40);
  ASSERT_EQ(histogram.edges.size(), 101u);
  ASSERT_EQ(histogram.counts.size(), 100u);
  EXPECT_EQ(histogram.edges.front(), 2.0);  // bin 1 of the run's: from L / 20
  EXPECT_EQ(histogram.edges[1], 4.0);
  EXPECT_EQ(histogram.edges.back(), 202.0);  // to 101 L / 20
  EXPECT_EQ(histogram.counts.front(), 2.0);
  EXPECT_EQ(histogram.counts.back(), 0.5);
}

// Each case spoils one thing, and FitDiffusion must throw a SimulationError whose message holds
// the given fragment. Returning normally adds a failure named for the case.
TEST(DiffusionFit, RefusesAHistogramItCannotFit) {
  const std::vector<double> edges = EvenEdges(0.25, 25.25, 100);
  const TimeHistogram good = PoissonHistogram({5, 1, 0, 1, 1}, SlabFace::Transmitting, edges, 0, 9);
  const DiffusionFitSettings settings{.thickness = 5};
  TimeHistogram oneEdgeShort = good;
  oneEdgeShort.edges.pop_back();
  TimeHistogram falling = good;
  // Edge 10 equal to edge 9 makes a bin of zero width.
  falling.edges[10] = falling.edges[9];
  TimeHistogram negative = good;
  negative.counts[50] = -1;
  TimeHistogram notANumber = good;
  notANumber.counts[50] = NAN;
  TimeHistogram empty = good;
  empty.counts.assign(empty.counts.size(), 0);
  DiffusionFitSettings outside = settings;
  // Bins run 0 to 99 and a window includes its last bin, so 100 lies past the end.
  outside.window = FitWindow{90, 100};
  DiffusionFitSettings tooFew = settings;
  // Three bins against three fitted values (ℓ*, μa and the amplitude) leave no degree of freedom.
  tooFew.window = FitWindow{40, 42};
  DiffusionFitSettings noLaunched = settings;
  // With the amplitude held and no paths launched set, there is nothing to hold it at.
  noLaunched.fitAmplitude = false;
  DiffusionFitSettings noShare = settings;
  noShare.peakShare = 0;
  DiffusionFitSettings noThickness = settings;
  noThickness.thickness = 0;
  // Holds references; the histograms and settings above live through the loop.
  const struct {
    const char* name;
    const TimeHistogram& histogram;
    const DiffusionFitSettings& settings;
    const char* message;
  } cases[] = {{"an edge short", oneEdgeShort, settings, "one more edge than bins"},
               {"edges not increasing", falling, settings, "edge 10"},
               {"a negative count", negative, settings, "bin 50 holds -1"},
               {"a count not a number", notANumber, settings, "bin 50 holds nan"},
               {"no paths", empty, settings, "holds no paths"},
               {"a window past the end", good, outside, "does not lie in the histogram's 100 bins"},
               {"too few bins", good, tooFew, "holds 3 bins; fitting 3 values"},
               {"a fixed amplitude without paths", good, noLaunched, "paths launched"},
               {"no share of the peak", good, noShare, "share of the peak"},
               {"no thickness", good, noThickness, "thickness"}};
  for (const auto& c : cases) {
    try {
      FitDiffusion(c.histogram, c.settings);
      ADD_FAILURE() << c.name;
    } catch (const SimulationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace photonsim
