#include "simulation/medium/radius_distribution.h"

#include <cmath>

#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {
namespace {

// Past this the uniform distribution's smallest radii, mean × (1 - √3 P),
// come near 0 (from 0.134 of the mean at 0.5).
constexpr double MaxUniformPolydispersity = 0.5;

// The half width of the uniform distribution: √3 P times the mean.
double UniformHalfWidth(const RadiusLaw& law) { return std::sqrt(3.0) * law.polydispersity * law.mean; }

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
  if (law.distribution == RadiusDistribution::Fixed && p != 0) {
    return "the fixed radius spreads no radius: its polydispersity is 0, not " + FormatShortest(p);
  }
  if (law.distribution == RadiusDistribution::Uniform && p > MaxUniformPolydispersity) {
    return "the uniform distribution of radii takes a polydispersity up to " +
           FormatShortest(MaxUniformPolydispersity) + ", not " + FormatShortest(p);
  }
  return std::nullopt;
}

RadiusSampler::RadiusSampler(const RadiusLaw& law) : law_(law) {
  if (const auto fault = FaultOfRadiusLaw(law)) throw SimulationError(*fault);
  spread_ = law.distribution != RadiusDistribution::Fixed && law.polydispersity > 0;
  smallest_ = largest_ = law.mean;
  if (!spread_) return;
  const double half = UniformHalfWidth(law);
  smallest_ = law.mean - half;
  largest_ = law.mean + half;
}

double RadiusSampler::Radius(double fraction) const {
  if (!spread_) return law_.mean;
  // The quantile of 1 - fraction: the largest radius for a fraction of 0.
  return largest_ - (largest_ - smallest_) * fraction;
}

void RadiusSampler::Fill(std::int64_t count, FractionStream fractions, double* radii) const {
  for (std::int64_t i = 0; i < count; ++i) radii[i] = spread_ ? Radius(fractions()) : law_.mean;
}

RadiusMoments RadiusSampler::Moments() const {
  const double m = law_.mean;
  if (!spread_) return {m, m * m, m * m * m};
  // Uniform on m ± h, h² = 3 P² m²: ⟨R²⟩ = m² + h² / 3, ⟨R³⟩ = m³ + m h².
  const double p2 = law_.polydispersity * law_.polydispersity;
  return {m, m * m * (1 + p2), m * m * m * (1 + 3 * p2)};
}

}  // namespace photonsim
