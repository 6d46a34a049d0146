#include "simulation/fit/boundary_factor.h"

#include <cmath>
#include <string>

#include "simulation/fit/gauss_legendre.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Unpolarised Fresnel reflectance from the inside, at incidence cosine
// `inside` and refraction cosine `outside` (Snell: n sin θ = sin θ').
double Reflectance(double n, double inside, double outside) {
  const double s = (n * inside - outside) / (n * inside + outside);
  const double p = (inside - n * outside) / (inside + n * outside);
  return (s * s + p * p) / 2;
}

struct Moments {
  double flux = 0;     // R_φ
  double current = 0;  // R_J
};

// Into a denser outside (n < 1) every direction refracts; both moments are
// smooth integrals over the incidence cosine.
double FluxMomentIntegrand(double inside, const void* context) {
  const double n = *static_cast<const double*>(context);
  const double outside = std::sqrt(1 - n * n * (1 - inside * inside));
  return 2 * inside * Reflectance(n, inside, outside);
}
double CurrentMomentIntegrand(double inside, const void* context) {
  const double n = *static_cast<const double*>(context);
  const double outside = std::sqrt(1 - n * n * (1 - inside * inside));
  return 3 * inside * inside * Reflectance(n, inside, outside);
}

// Into a lighter outside (n > 1) directions beyond the critical angle are
// reflected whole; the rest is integrated over the refraction cosine u,
// where cos θ = √(1 - (1 - u²) / n²) and cos θ d(cos θ) = u du / n² are
// smooth (over cos θ the reflectance has a square-root edge).
double InsideCosine(double n, double outside) { return std::sqrt(1 - (1 - outside * outside) / (n * n)); }
double RefractedFluxIntegrand(double outside, const void* context) {
  const double n = *static_cast<const double*>(context);
  return 2 * Reflectance(n, InsideCosine(n, outside), outside) * outside / (n * n);
}
double RefractedCurrentIntegrand(double outside, const void* context) {
  const double n = *static_cast<const double*>(context);
  const double inside = InsideCosine(n, outside);
  return 3 * inside * Reflectance(n, inside, outside) * outside / (n * n);
}

Moments FresnelMoments(double n) {
  if (n < 1) {
    return {GaussLegendre32(FluxMomentIntegrand, &n, 0, 1), GaussLegendre32(CurrentMomentIntegrand, &n, 0, 1)};
  }
  const double critical = std::sqrt(1 - 1 / (n * n));  // cos θ_c: below it R = 1
  return {critical * critical + GaussLegendre32(RefractedFluxIntegrand, &n, 0, 1),
          critical * critical * critical + GaussLegendre32(RefractedCurrentIntegrand, &n, 0, 1)};
}

}  // namespace

double BoundaryFactor(double indexRatio) {
  if (!(indexRatio > 0) || !std::isfinite(indexRatio)) {
    throw SimulationError("The index ratio at the slab's faces must be positive and finite, not " +
                          FormatShortest(indexRatio));
  }
  if (indexRatio == 1) return 1;
  const Moments moments = FresnelMoments(indexRatio);
  return (1 + moments.current) / (1 - moments.flux);
}

}  // namespace photonsim
