// One sphere's scattering of parallel rays against values found apart: a
// mirror scatters isotropically (g = 0), a Lambertian sphere has g = -4/9,
// and a dielectric sphere's mean cosine and ray orders are those of the
// geometric-optics quadrature in tests/reference/one_sphere_orders.py.
#include "simulation/optics/one_sphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "simulation/medium/philox_stream.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

constexpr std::uint64_t Seed = 20261218;
constexpr std::int64_t Rays = 1000000;
constexpr std::int32_t Bins = 200;

OneSphereScattering Scatter(const SphereOptics& sphere, std::int64_t rays = Rays, std::int32_t bins = Bins,
                            std::uint64_t path = 0) {
  PhiloxStream philox(Seed, path, 0);
  FractionStream stream(philox);
  return ScatterOffOneSphere(sphere, rays, bins, stream);
}

double Total(const OneSphereScattering& s) {
  return std::accumulate(s.orderShare.begin(), s.orderShare.end(), 0.0) + s.higherShare + s.absorbedShare +
         s.trappedShare;
}

// The standard error of g, from the spread of cos θ over the histogram's
// bins (their centres), over the number of rays.
double StandardErrorOfMeanCosine(const OneSphereScattering& s) {
  const double width = 2.0 / static_cast<double>(s.cosineHistogram.size());
  double weight = 0, square = 0;
  for (std::size_t i = 0; i < s.cosineHistogram.size(); ++i) {
    const double centre = -1.0 + (static_cast<double>(i) + 0.5) * width;
    weight += s.cosineHistogram[i];
    square += s.cosineHistogram[i] * centre * centre;
  }
  const double variance = square / weight - s.meanCosine * s.meanCosine;
  return std::sqrt(variance / static_cast<double>(s.rays));
}

double BinomialError(double share, std::int64_t rays) {
  return std::sqrt(share * (1 - share) / static_cast<double>(rays));
}

TEST(OneSphere, AMirrorScattersIsotropically) {
  const OneSphereScattering s = Scatter({SphereSurface::Mirror});
  EXPECT_NEAR(s.meanCosine, 0.0, 4 * StandardErrorOfMeanCosine(s));
  EXPECT_EQ(s.orderShare[0], 1.0);
  const double perBin = 1.0 / Bins, error = BinomialError(perBin, Rays);
  for (const double bin : s.cosineHistogram) EXPECT_NEAR(bin / Rays, perBin, 5 * error);
}

TEST(OneSphere, ALambertianSphereScattersBackWithMeanCosineMinusFourNinths) {
  const OneSphereScattering s = Scatter({SphereSurface::Diffuse});
  EXPECT_NEAR(s.meanCosine, -4.0 / 9.0, 4 * StandardErrorOfMeanCosine(s));
  EXPECT_EQ(s.orderShare[0], 1.0);
}

// From tests/reference/one_sphere_orders.py (run: tests/reference/one_sphere_orders.py):
// g and the shares of orders 0 to 3.
struct DielectricCase {
  double index;
  double meanCosine;
  double orders[4];
};
const DielectricCase DielectricCases[] = {
    {1.33, 0.766749, {0.065931, 0.882295, 0.043591, 0.005509}},
    {1.5, 0.650089, {0.091778, 0.835544, 0.061183, 0.007993}},
    {2.0, 0.403812, {0.160597, 0.713476, 0.102567, 0.017344}},
    {0.75, 0.689508, {0.474883, 0.495755, 0.024723, 0.003125}},  // a bubble: total reflection past x = 0.75
};

TEST(OneSphere, ADielectricSpheresMeanCosineAndRayOrdersAreTheQuadratures) {
  for (const DielectricCase& c : DielectricCases) {
    const OneSphereScattering s = Scatter({SphereSurface::Dielectric, c.index});
    EXPECT_NEAR(s.meanCosine, c.meanCosine, 4 * StandardErrorOfMeanCosine(s) + 1e-6) << c.index;
    for (std::size_t p = 0; p < 4; ++p)
      EXPECT_NEAR(s.orderShare[p], c.orders[p], 4 * BinomialError(c.orders[p], Rays) + 1e-6) << c.index << " " << p;
    EXPECT_NEAR(Total(s), 1.0, 1e-12) << "no absorption: every ray leaves";
    EXPECT_EQ(s.absorbedShare, 0.0);
    EXPECT_EQ(s.trappedShare, 0.0);
  }
}

// From tests/reference/one_sphere_orders.py: the shares of what one glass
// sphere (m = 1.5) scatters in ten equal bins of cos θ, backward first.
TEST(OneSphere, AGlassSpheresAngleDistributionIsTheQuadratures) {
  const double expected[] = {0.065554, 0.004107, 0.004377, 0.004913, 0.008302,
                             0.015065, 0.037744, 0.095220, 0.218154, 0.546563};
  const OneSphereScattering s = Scatter({SphereSurface::Dielectric, 1.5}, Rays, 10, 1);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(s.cosineHistogram[i] / Rays, expected[i], 5 * BinomialError(expected[i], Rays) + 2e-6) << i;
}

// The primary rainbow at m = 4/3: cos²θ_i = (m² - 1) / 3 gives the scattering
// angle 137.9703°, cos θ = -0.742798 (the reference script); order 2's
// caustic makes it the brightest bin between 100° and 170°.
TEST(OneSphere, TheAngleHistogramPeaksAtThePrimaryRainbow) {
  const std::int32_t bins = 400;
  const OneSphereScattering s = Scatter({SphereSurface::Dielectric, 4.0 / 3.0}, Rays, bins);
  const double width = 2.0 / bins;
  const auto binOf = [&](double cosine) { return static_cast<std::ptrdiff_t>((cosine + 1.0) / width); };
  const auto begin = s.cosineHistogram.begin();
  const auto peak = std::max_element(begin + binOf(std::cos(170.0 / 180.0 * std::numbers::pi)),
                                     begin + binOf(std::cos(100.0 / 180.0 * std::numbers::pi)));
  EXPECT_EQ(peak - begin, binOf(-0.742798));
}

// With index 1 nothing is reflected: each ray runs straight through along
// the chord 2R sqrt(1 - x²) and keeps e^(-2 μ R sqrt(1 - x²)); over x with
// density 2x that averages 2 (1 - e^-a (1 + a)) / a², a = 2 μ R.
TEST(OneSphere, AbsorptionInsideTakesItsShareAlongEachChord) {
  const double mu = 0.7, radius = 1.5, a = 2 * mu * radius;
  const OneSphereScattering s = Scatter({SphereSurface::Dielectric, 1.0, mu, radius}, 200000);
  const double kept = 2 * (1 - std::exp(-a) * (1 + a)) / (a * a);
  EXPECT_NEAR(s.orderShare[1], kept, 4 * 0.25 / std::sqrt(200000.0));
  EXPECT_NEAR(Total(s), 1.0, 1e-12);
  EXPECT_NEAR(s.meanCosine, 1.0, 1e-12);
}

TEST(OneSphere, TheSameStreamGivesTheSameScatteringBitForBit) {
  const SphereOptics glass{SphereSurface::Dielectric, 1.5, 0.2};
  const OneSphereScattering first = Scatter(glass, 1000), second = Scatter(glass, 1000);
  EXPECT_EQ(first.cosineHistogram, second.cosineHistogram);
  EXPECT_EQ(first.meanCosine, second.meanCosine);
  EXPECT_EQ(first.orderShare, second.orderShare);
}

TEST(OneSphere, RefusesNoRaysNoBinsAndIndicesOrAbsorptionsOutOfRange) {
  const SphereOptics glass{SphereSurface::Dielectric, 1.5};
  EXPECT_THROW(Scatter(glass, 0), SimulationError);
  EXPECT_THROW(Scatter(glass, 10, 0), SimulationError);
  for (const SphereOptics wrong :
       {SphereOptics{SphereSurface::Dielectric, 0.0}, SphereOptics{SphereSurface::Dielectric, NAN},
        SphereOptics{SphereSurface::Dielectric, 1.5, -1.0}, SphereOptics{SphereSurface::Dielectric, 1.5, INFINITY},
        SphereOptics{SphereSurface::Mirror, 1.0, 0.0, 0.0}})
    EXPECT_THROW(Scatter(wrong, 10), SimulationError);
}

TEST(ChordToExit, RunsFromAPointOnOrInsideTheSphereToItsFarSide) {
  EXPECT_DOUBLE_EQ(ChordToExit({0, 0, -2}, {0, 0, 1}, 2.0), 4.0);
  EXPECT_DOUBLE_EQ(ChordToExit({0, 0, 0}, {0.6, 0.8, 0}, 2.0), 2.0);
  EXPECT_DOUBLE_EQ(ChordToExit({1, 0, 0}, {0, 1, 0}, 2.0), std::sqrt(3.0));
  EXPECT_EQ(ChordToExit({0, 0, 2 * (1 + 1e-15)}, {0, 0, 1}, 2.0), 0.0) << "just outside, leaving: nothing to run";
}

}  // namespace
}  // namespace photonsim
