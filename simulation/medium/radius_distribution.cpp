#include "simulation/medium/radius_distribution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "simulation/medium/radius_functions.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {
namespace {

// Past this the uniform distribution's smallest radii, mean × (1 - √3 P),
// come near 0 (from 0.134 of the mean at 0.5).
constexpr double MaxUniformPolydispersity = 0.5;
// Lognormal and gamma radii up to this spread: cut at RadiusCutMultiple
// times the mean, neither reaches much more than 0.8. The gamma's
// distribution function sums about 10/P terms, too many below its least.
constexpr double MaxPolydispersity = 0.7;
constexpr double MinGammaPolydispersity = 0.01;
// A spread mean radius is at least this, so that no radius of a law's
// table, down to 2^-60 of its mass, underflows.
constexpr double MinSpreadMean = 1e-100;
// The quantile table spans the radii between the tails of this mass: a
// fraction of a draw is at least 2^-53, so no draw falls outside.
constexpr double TailMass = 0x1p-60;
constexpr int HalvingSteps = 200;
// The uncut law of a cut one is found to this relative error of its mean
// and polydispersity, in at most this many steps, with differences of this
// in the logarithms of the parameters.
constexpr double CalibrationTolerance = 1e-12;
constexpr int CalibrationSteps = 100;
constexpr double DifferenceStep = 1e-7;

// The radius of a law as its table needs it: the masses below and above
// it, and its density.
struct Shape {
  std::function<IncompleteGamma(double)> masses;  // below, above
  std::function<double(double)> density;
};

// A normal law of ln R.
struct Lognormal {
  double mu, sigma;
  explicit Lognormal(const RadiusLaw& law) {
    const double sigma2 = Log1p(law.polydispersity * law.polydispersity);
    sigma = std::sqrt(sigma2);
    mu = Log(law.mean) - sigma2 / 2;
  }
  double Standard(double radius) const { return (Log(radius) - mu) / sigma; }
  Shape ShapeOf() const {
    return {[*this](double r) {
              const double z = Standard(r);
              return IncompleteGamma{NormalDistribution(z), NormalDistribution(-z)};
            },
            [*this](double r) {
              const double z = Standard(r);
              return Exp(-(z * z) / 2) / (r * sigma * std::sqrt(2 * std::numbers::pi));
            }};
  }
  // ⟨R^j | R <= cut⟩ = e^(j μ + j² σ² / 2) Φ(c - j σ) / Φ(c), c the cut's standard value.
  double Moment(int j, double cut) const {
    const double c = Standard(cut);
    return Exp(j * mu + j * j * sigma * sigma / 2) * NormalDistribution(c - j * sigma) / NormalDistribution(c);
  }
};

struct Gamma {
  double shape, scale;
  explicit Gamma(const RadiusLaw& law) {
    const double p2 = law.polydispersity * law.polydispersity;
    shape = 1 / p2;
    scale = law.mean * p2;
  }
  Shape ShapeOf() const {
    return {[*this](double r) { return RegularizedGamma(shape, r / scale); },
            [*this](double r) {
              const double x = r / scale;
              return Exp((shape - 1) * Log(x) - x - LogGamma(shape)) / scale;
            }};
  }
  // ⟨R^j | R <= cut⟩ = θ^j k (k + 1) ... (k + j - 1) P(k + j, cut/θ) / P(k, cut/θ).
  double Moment(int j, double cut) const {
    double rising = 1.0;
    for (int i = 0; i < j; ++i) rising *= (shape + i) * scale;
    return rising * RegularizedGamma(shape + j, cut / scale).lower / RegularizedGamma(shape, cut / scale).lower;
  }
};

double UpperMass(const RadiusLaw& uncut, double cut) {
  if (uncut.distribution == RadiusDistribution::Lognormal) return Lognormal(uncut).ShapeOf().masses(cut).upper;
  return Gamma(uncut).ShapeOf().masses(cut).upper;
}

RadiusMoments CutMoments(const RadiusLaw& uncut, double cut) {
  if (uncut.distribution == RadiusDistribution::Lognormal) {
    const Lognormal lognormal(uncut);
    return {lognormal.Moment(1, cut), lognormal.Moment(2, cut), lognormal.Moment(3, cut)};
  }
  const Gamma gamma(uncut);
  return {gamma.Moment(1, cut), gamma.Moment(2, cut), gamma.Moment(3, cut)};
}

double PolydispersityOf(const RadiusMoments& moments) {
  return std::sqrt(std::max(moments.meanSquare - moments.mean * moments.mean, 0.0)) / moments.mean;
}

// How far the cut moments of the uncut law of mean e^a and polydispersity
// e^b are from the mean and polydispersity of `law`, relatively.
std::array<double, 2> Mismatch(const RadiusLaw& law, double cut, double a, double b) {
  const RadiusMoments moments = CutMoments({law.distribution, Exp(a), Exp(b)}, cut);
  return {moments.mean / law.mean - 1, PolydispersityOf(moments) / law.polydispersity - 1};
}

// The uncut law whose cut at `cut` has the mean and polydispersity of
// `law`: Newton's method on their logarithms, with differences for the
// derivatives and halved steps where a step would not bring it nearer.
RadiusLaw UncutLaw(const RadiusLaw& law, double cut) {
  if (UpperMass(law, cut) < TailMass) return law;  // a cut that moves no moment
  double a = Log(law.mean), b = Log(law.polydispersity);
  const auto size = [](const std::array<double, 2>& f) { return std::max(std::abs(f[0]), std::abs(f[1])); };
  std::array<double, 2> f = Mismatch(law, cut, a, b);
  for (int step = 0; step < CalibrationSteps && size(f) > CalibrationTolerance; ++step) {
    const std::array<double, 2> fa = Mismatch(law, cut, a + DifferenceStep, b);
    const std::array<double, 2> fb = Mismatch(law, cut, a, b + DifferenceStep);
    const double j00 = (fa[0] - f[0]) / DifferenceStep, j01 = (fb[0] - f[0]) / DifferenceStep;
    const double j10 = (fa[1] - f[1]) / DifferenceStep, j11 = (fb[1] - f[1]) / DifferenceStep;
    const double determinant = j00 * j11 - j01 * j10;
    double da = -(j11 * f[0] - j01 * f[1]) / determinant, db = -(j00 * f[1] - j10 * f[0]) / determinant;
    for (int halving = 0; halving < CalibrationSteps; ++halving, da /= 2, db /= 2) {
      const std::array<double, 2> next = Mismatch(law, cut, a + da, b + db);
      if (size(next) < size(f)) {
        a += da, b += db, f = next;
        break;
      }
    }
  }
  if (!(size(f) <= CalibrationTolerance)) {
    throw SimulationError("no " + std::string(RadiusDistributionNames[static_cast<int>(law.distribution)]) +
                          " distribution cut at " + FormatShortest(RadiusCutMultiple) +
                          " times the mean radius has the polydispersity " + FormatShortest(law.polydispersity));
  }
  return {law.distribution, Exp(a), Exp(b)};
}

// Where, halving [low, high] in ln R, `inside` turns from true to false: the
// last ln R at which it held.
double LastLogRadius(double low, double high, const std::function<bool(double)>& inside) {
  for (int step = 0; step < HalvingSteps; ++step) {
    const double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    (inside(Exp(middle)) ? low : high) = middle;
  }
  return low;
}

}  // namespace

std::optional<std::string> FaultOfRadiusLaw(const RadiusLaw& law) {
  if (!(law.mean >= 0) || !(law.mean * RadiusCutMultiple <= MaxLength)) {
    return "the mean radius " + FormatShortest(law.mean) + " is not a length from 0 to " +
           FormatShortest(MaxLength / RadiusCutMultiple);
  }
  const double p = law.polydispersity;
  if (!(p >= 0) || !std::isfinite(p)) {
    return "the polydispersity " + FormatShortest(p) + " is not a number of 0 or more";
  }
  const std::string name(RadiusDistributionNames[static_cast<int>(law.distribution)]);
  if (law.distribution != RadiusDistribution::Fixed && p > 0 && law.mean > 0 && law.mean < MinSpreadMean) {
    return "the " + name + " distribution of radii takes a mean radius of 0 or from " + FormatShortest(MinSpreadMean) +
           ", not " + FormatShortest(law.mean);
  }
  const auto range = [&](double least, double most) -> std::optional<std::string> {
    if (p == 0 || (p >= least && p <= most)) return std::nullopt;
    return "the " + name + " distribution of radii takes a polydispersity of 0 or from " + FormatShortest(least) +
           " to " + FormatShortest(most) + ", not " + FormatShortest(p);
  };
  switch (law.distribution) {
    case RadiusDistribution::Fixed:
      if (p == 0) return std::nullopt;
      return "the fixed radius spreads no radius: its polydispersity is 0, not " + FormatShortest(p);
    case RadiusDistribution::Uniform:
      return range(0, MaxUniformPolydispersity);
    case RadiusDistribution::Lognormal:
      return range(0, MaxPolydispersity);
    case RadiusDistribution::Gamma:
      return range(MinGammaPolydispersity, MaxPolydispersity);
  }
  return "no distribution of radii";
}

RadiusSampler::RadiusSampler(const RadiusLaw& law) : law_(law), uncut_(law) {
  if (const auto fault = FaultOfRadiusLaw(law)) throw SimulationError(*fault);
  spread_ = law.distribution != RadiusDistribution::Fixed && law.polydispersity > 0 && law.mean > 0;
  const double m = law.mean;
  smallest_ = largest_ = m;
  moments_ = {m, m * m, m * m * m};
  if (!spread_) return;
  if (law.distribution == RadiusDistribution::Uniform) {
    const double half = std::sqrt(3.0) * law.polydispersity * m;
    smallest_ = m - half;
    largest_ = m + half;
    // Uniform on m ± h, h² = 3 P² m²: ⟨R²⟩ = m² + h² / 3, ⟨R³⟩ = m³ + m h².
    const double p2 = law.polydispersity * law.polydispersity;
    moments_ = {m, m * m * (1 + p2), m * m * m * (1 + 3 * p2)};
    return;
  }
  const double cut = RadiusCutMultiple * m;
  const RadiusLaw uncut = UncutLaw(law, cut);
  const Shape shape = uncut.distribution == RadiusDistribution::Lognormal ? Lognormal(uncut).ShapeOf()
                                                                           : Gamma(uncut).ShapeOf();
  uncut_ = uncut;
  moments_ = CutMoments(uncut, cut);
  cutMass_ = shape.masses(cut).lower;
  cutAbove_ = shape.masses(cut).upper;
  const double logMean = Log(m), logCut = Log(cut);
  constexpr double LowestLogRadius = 200;  // below the mean: past any tail of 2^-60 these laws have
  const double lowest =
      LastLogRadius(logMean - LowestLogRadius, logMean, [&](double r) { return shape.masses(r).lower <= TailMass; });
  const double highest = shape.masses(cut).upper >= TailMass ? logCut : LastLogRadius(logMean, logCut, [&](double r) {
    return shape.masses(r).upper >= TailMass;
  });
  for (int k = 0; k < QuantileNodes; ++k) {
    // The cut itself at the top rather than Exp(Log(cut)), which may round past it.
    const double radius = k == QuantileNodes - 1 && highest == logCut
                              ? cut
                              : std::min(Exp(lowest + (highest - lowest) * k / (QuantileNodes - 1)), cut);
    const IncompleteGamma masses = shape.masses(radius);
    const double logit = Log(masses.lower / masses.upper);
    // dR/dw = 1 / (f (1/F + 1/S)) = F S / f.
    const double slope = masses.lower * masses.upper / shape.density(radius);
    if (!table_.logit.empty() && !(logit > table_.logit.back())) continue;
    table_.logit.push_back(logit);
    table_.radius.push_back(radius);
    table_.slope.push_back(slope);
  }
  table_.IndexBuckets();
  smallest_ = table_.radius.front();
  largest_ = table_.radius.back();
}

void RadiusSampler::Table::IndexBuckets() {
  const std::size_t nodes = logit.size();
  bucketScale = static_cast<double>(nodes) / (logit.back() - logit.front());
  bucketFirst.assign(nodes, 0);
  std::size_t node = 0;
  for (std::size_t bucket = 0; bucket < nodes; ++bucket) {
    const double start = logit.front() + static_cast<double>(bucket) / bucketScale;
    while (node + 1 < nodes && logit[node + 1] <= start) ++node;
    bucketFirst[bucket] = static_cast<std::int32_t>(node);
  }
}

double RadiusSampler::Table::Radius(double w) const {
  const std::size_t nodes = logit.size();
  if (!(w > logit.front())) return radius.front();
  if (!(w < logit.back())) return radius.back();
  // The last node at or below w: from its bucket's first, which rounding
  // may have put a node off either way.
  const double place = (w - logit.front()) * bucketScale;
  auto j = static_cast<std::size_t>(bucketFirst[std::min(static_cast<std::size_t>(place), nodes - 1)]);
  while (j > 0 && logit[j] > w) --j;
  while (j + 2 < nodes && logit[j + 1] <= w) ++j;
  const double h = logit[j + 1] - logit[j], t = (w - logit[j]) / h, s = 1 - t;
  const double r = (1 + 2 * t) * s * s * radius[j] + t * s * s * h * slope[j] + t * t * (3 - 2 * t) * radius[j + 1] -
                   t * t * s * h * slope[j + 1];
  return std::clamp(r, radius[j], radius[j + 1]);
}

double RadiusSampler::TableRadius(double below, double above) const {
  if (above == 0) return table_.radius.back();
  return table_.Radius(Log(below / above));
}

double RadiusSampler::Radius(double fraction) const {
  if (!spread_) return law_.mean;
  // The quantile of 1 - fraction: the largest radius for a fraction of 0.
  if (law_.distribution == RadiusDistribution::Uniform) return largest_ - (largest_ - smallest_) * fraction;
  // The masses below and above the radius, each without cancellation, so
  // that both tails keep their digits: (1 - u) F(cut) and S(cut) + u F(cut).
  return TableRadius((1 - fraction) * cutMass_, cutAbove_ + fraction * cutMass_);
}

void RadiusSampler::Fill(std::int64_t count, FractionStream fractions, double* radii) const {
  for (std::int64_t i = 0; i < count; ++i) radii[i] = spread_ ? Radius(fractions()) : law_.mean;
}

}  // namespace photonsim
