#include "simulation/fit/diffusion_slab.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "simulation/fit/boundary_factor.h"
#include "simulation/fit/gauss_legendre.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// A term below this share of the largest term is rounding noise.
constexpr double NegligibleTermShare = 0x1p-60;
// From π² D t / (L + 2 z_e)² = 2 on, the slab's modes: there the image
// series' terms cancel to e^-2 and less of their size, and its rounding
// would swamp the rate.
constexpr double FirstModeExponent = 2;
// Enough pairs for every time before that (some 4 at the last one).
constexpr int MostImagePairs = 100;

double Term(double z, double fourDt) { return z * Exp(-(z * z) / fourDt); }

struct Images {
  double first;   // the source's image at m = 0 ...
  double second;  // ... and its mirror's, both entering with the sign of the face
  double firstSign;
  double secondSign;
};

// The image series' sum for one face: the pair of images at m is
// (first - 2m Lp, second - 2m Lp), each with its sign.
double ImageSum(const Images& images, double period, double fourDt) {
  const double a = Term(images.first, fourDt);
  const double b = Term(images.second, fourDt);
  double sum = images.firstSign * a + images.secondSign * b;
  double largest = std::max(std::fabs(a), std::fabs(b));
  const double peak = fourDt / 2;  // z² of the largest |z e^(-z²/4Dt)|
  for (int m = 1; m <= MostImagePairs; ++m) {
    const double shift = m * period;
    const double z[4] = {images.first - shift, images.second - shift, images.first + shift, images.second + shift};
    double terms[4];
    bool negligible = true;
    for (int i = 0; i < 4; ++i) {
      terms[i] = Term(z[i], fourDt);
      largest = std::max(largest, std::fabs(terms[i]));
    }
    sum += (images.firstSign * terms[0] + images.secondSign * terms[1]) +
           (images.firstSign * terms[2] + images.secondSign * terms[3]);
    for (int i = 0; i < 4; ++i)
      negligible = negligible && z[i] * z[i] > peak && std::fabs(terms[i]) <= NegligibleTermShare * largest;
    if (negligible) return sum;
  }
  throw SimulationError("The image series of the diffusion slab did not converge");
}

// The same rate late, as the slab's eigenmodes (the image series' Poisson
// dual): with x = π² D t / W², W = L + 2 z_e,
//   T(t) = e^(-μa v t) 2π D / W² Σn (-1)^(n+1) n cos(nπ z_e / W) sin(nπ (z0 + z_e) / W) e^(-n² x),
//   R(t) = e^(-μa v t) 2π D / W² Σn n cos(nπ z_e / W) sin(nπ (z0 + z_e) / W) e^(-n² x),
// n = 1, 2, ... until n e^(-n² x) falls below 2^-60 of the first mode's
// e^(-x) (n ≤ 5 for x ≥ 2).
double ModeSum(bool transmitting, double ze, double z0, double width, double decayExponent) {
  const double slowest = Exp(-decayExponent);
  if (slowest == 0) return 0;  // far below the smallest double
  double sum = 0;
  for (int n = 1;; ++n) {
    const double decay = Exp(-(n * n) * decayExponent);
    if (n * decay < NegligibleTermShare * slowest) return sum;
    const double sign = transmitting && n % 2 == 0 ? -1 : 1;
    sum += sign * n * CosTwoPi(n * ze / (2 * width)) * SinTwoPi(n * (z0 + ze) / (2 * width)) * decay;
  }
}

// The slab's constants, worked out once for many times.
struct Series {
  double thickness;
  double diffusion;  // D
  double z0;
  double ze;
  double width;      // L + 2 z_e, between the extrapolated boundaries
  double decayRate;  // μa v
  SlabFace face;
};

Series SeriesOf(const DiffusionSlab& slab, SlabFace face) {
  const double ze = ExtrapolationLength(slab);
  return {slab.thickness,
          DiffusionConstant(slab),
          slab.transportMeanFreePath,
          ze,
          slab.thickness + 2 * ze,
          slab.absorption * slab.speed,
          face};
}

double RateOf(const Series& series, double time) {
  if (!(time > 0)) return 0;
  const double fourDt = 4 * series.diffusion * time;
  if (!(fourDt > 0)) return 0;  // so early that 4Dt underflows: nothing has arrived
  const double L = series.thickness;
  const double z0 = series.z0;
  const double ze = series.ze;
  const double width = series.width;
  const double decayExponent = std::numbers::pi * std::numbers::pi * series.diffusion * time / (width * width);
  if (decayExponent >= FirstModeExponent) {
    const double sum = ModeSum(series.face == SlabFace::Transmitting, ze, z0, width, decayExponent);
    return Exp(-series.decayRate * time) * 2 * std::numbers::pi * series.diffusion / (width * width) * sum;
  }
  // The reflecting face's z3 = z0 + 2m Lp has m's sign turned; summed over ±m alike, it is the same series.
  const Images images =
      series.face == SlabFace::Transmitting ? Images{L - z0, L + z0 + 2 * ze, 1, -1} : Images{z0, z0 + 2 * ze, 1, 1};
  const double sum = ImageSum(images, 2 * width, fourDt);
  return Exp(-series.decayRate * time) * sum / (2 * time * std::sqrt(std::numbers::pi * fourDt));
}

double IntegrandOf(double time, const void* series) { return RateOf(*static_cast<const Series*>(series), time); }

double ShareOf(const Series& series, double from, double to) { return GaussLegendre32(IntegrandOf, &series, from, to); }

}  // namespace

double DiffusionConstant(const DiffusionSlab& slab) { return slab.speed * slab.transportMeanFreePath / 3; }

double ExtrapolationLength(const DiffusionSlab& slab) {
  return 2 * BoundaryFactor(slab.indexRatio) * slab.transportMeanFreePath / 3;
}

double ExitRate(const DiffusionSlab& slab, SlabFace face, double time) { return RateOf(SeriesOf(slab, face), time); }

double Transmittance(const DiffusionSlab& slab, double time) { return ExitRate(slab, SlabFace::Transmitting, time); }
double Reflectance(const DiffusionSlab& slab, double time) { return ExitRate(slab, SlabFace::Reflecting, time); }

double ExitShare(const DiffusionSlab& slab, SlabFace face, double from, double to) {
  return ShareOf(SeriesOf(slab, face), from, to);
}

std::vector<double> ExitShares(const DiffusionSlab& slab, SlabFace face, const std::vector<double>& edges,
                               double offset) {
  const Series series = SeriesOf(slab, face);
  std::vector<double> shares;
  if (edges.size() < 2) return shares;
  shares.reserve(edges.size() - 1);
  for (std::size_t i = 0; i + 1 < edges.size(); ++i)
    shares.push_back(ShareOf(series, edges[i] - offset, edges[i + 1] - offset));
  return shares;
}

void CheckDiffusionSlab(const DiffusionSlab& slab) {
  const auto positive = [](double value) { return value > 0 && std::isfinite(value); };
  const auto fail = [](const std::string& what, double value) {
    throw SimulationError("The diffusion slab's " + what + " must be positive and finite, not " +
                          FormatShortest(value));
  };
  if (!positive(slab.thickness)) fail("thickness", slab.thickness);
  if (!positive(slab.transportMeanFreePath)) fail("transport mean free path", slab.transportMeanFreePath);
  if (!positive(slab.speed)) fail("speed", slab.speed);
  if (!positive(slab.indexRatio)) fail("index ratio", slab.indexRatio);
  if (!std::isfinite(slab.absorption)) {
    throw SimulationError("The diffusion slab's absorption must be finite, not " + FormatShortest(slab.absorption));
  }
}

}  // namespace photonsim
