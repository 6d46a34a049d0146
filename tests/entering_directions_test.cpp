// The whole law of where about the turn a photon enters: the diffuse light's
// azimuth and the beams' entry points about their centre uniform over the
// full turn, with x and y symmetric, and the diffuse light's azimuth
// independent of its cos θ. A source drawing its angle over half a turn
// gives every photon y >= 0, which the laws of r and cos θ alone never see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

#include "simulation/path/media_source.h"
#include "simulation/path/source.h"
#include "tests/kolmogorov_smirnov.h"

namespace photonsim {
namespace {

constexpr std::int64_t Photons = 20000;
constexpr int AzimuthBins = 16;
// The chi-square of 15 degrees of freedom exceeds this once in a thousand
// tries (scipy.stats.chi2.ppf(0.999, 15) = 37.697).
constexpr double ChiSquareBound15 = 37.7;
// Four standard deviations of a fair count of negative components.
const double SignSlack = 4 * std::sqrt(Photons / 4.0);

Parameters EmptyBox(SourceKind kind) {
  Parameters parameters{.scatterers = 0, .radius = 1, .cavity = {100, 80, 50}, .direction = {0.1, -0.2, 1}};
  parameters.source = {kind, 40.0, 30.0, 10.0};
  return parameters;
}

// The angle of (x, y) about the origin as a fraction of the turn, in [0, 1).
double TurnFraction(double x, double y) {
  const double fraction = std::atan2(y, x) / (2 * std::numbers::pi);
  return fraction < 0 ? fraction + 1 : fraction;
}

double ChiSquare(const std::vector<std::int64_t>& counts) {
  const double expected = static_cast<double>(Photons) / static_cast<double>(counts.size());
  double sum = 0.0;
  for (const std::int64_t count : counts) {
    const double excess = static_cast<double>(count) - expected;
    sum += excess * excess / expected;
  }
  return sum;
}

// What each photon of a source gives: its angle's offsets from the axis
// (the direction's x and y for the diffuse light, the entry point's from the
// beam's centre for a beam), and the cos θ of the diffuse light.
struct Turn {
  std::vector<double> x, y, cosine;
};

Turn TurnOf(const Parameters& parameters, std::uint64_t seed) {
  const MediaSource media{Generator::Philox, {}, seed};
  const Vec3 centre = EntryPoint(parameters.source, parameters.cavity);
  Turn turn;
  for (std::int64_t path = 0; path < Photons; ++path) {
    const Photon photon = EnteringPhoton(parameters, media.Entry(parameters, path));
    if (parameters.source.kind == SourceKind::Lambertian) {
      turn.x.push_back(photon.direction.x);
      turn.y.push_back(photon.direction.y);
      turn.cosine.push_back(photon.direction.z);
    } else {
      EXPECT_EQ(photon.direction, parameters.direction) << "a beam's photons enter along its direction";
      turn.x.push_back(photon.position.x - centre.x);
      turn.y.push_back(photon.position.y - centre.y);
    }
  }
  return turn;
}

struct SourceCase {
  const char* name;
  SourceKind kind;
  std::uint64_t seed;
};

void PrintTo(const SourceCase& source, std::ostream* out) { *out << source.name; }

class EnteringAngles : public testing::TestWithParam<SourceCase> {};

TEST_P(EnteringAngles, AreUniformOverTheFullTurnWithXAndYSymmetric) {
  const Turn turn = TurnOf(EmptyBox(GetParam().kind), GetParam().seed);
  std::vector<double> fractions;
  std::vector<std::int64_t> bins(AzimuthBins);
  std::int64_t negativeX = 0, negativeY = 0;
  for (std::size_t i = 0; i < turn.x.size(); ++i) {
    const double fraction = TurnFraction(turn.x[i], turn.y[i]);
    fractions.push_back(fraction);
    ++bins[static_cast<std::size_t>(std::min(static_cast<int>(fraction * AzimuthBins), AzimuthBins - 1))];
    negativeX += turn.x[i] < 0;
    negativeY += turn.y[i] < 0;
  }
  EXPECT_NEAR(static_cast<double>(negativeX), Photons / 2.0, SignSlack);
  EXPECT_NEAR(static_cast<double>(negativeY), Photons / 2.0, SignSlack);
  EXPECT_LT(ChiSquare(bins), ChiSquareBound15);
  EXPECT_LT(KolmogorovDistance(fractions, [](double u) { return u; }), KolmogorovBound(fractions.size()));
}

INSTANTIATE_TEST_SUITE_P(Sources, EnteringAngles,
                         testing::Values(SourceCase{"lambertian", SourceKind::Lambertian, 3},
                                         SourceCase{"disc", SourceKind::Disc, 5},
                                         SourceCase{"gaussian", SourceKind::Gaussian, 9}),
                         [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// cos² θ and the azimuth's fraction of the turn are independent and each
// uniform on [0, 1): every cell of a 4 × 4 table of their quarters holds a
// sixteenth of the photons.
TEST(EnteringAngles, TheDiffuseLightsAzimuthIsIndependentOfItsCosine) {
  const Turn turn = TurnOf(EmptyBox(SourceKind::Lambertian), 17);
  std::vector<std::int64_t> cells(16);
  for (std::size_t i = 0; i < turn.x.size(); ++i) {
    const int azimuth = std::min(static_cast<int>(TurnFraction(turn.x[i], turn.y[i]) * 4), 3);
    const int cosine = std::min(static_cast<int>(turn.cosine[i] * turn.cosine[i] * 4), 3);
    ++cells[static_cast<std::size_t>(4 * cosine + azimuth)];
  }
  EXPECT_LT(ChiSquare(cells), ChiSquareBound15);
}

}  // namespace
}  // namespace photonsim
