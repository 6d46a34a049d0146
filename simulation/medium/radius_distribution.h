#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/medium/fraction_stream.h"

namespace photonsim {

// How the radii of a medium's spheres are spread about their mean.
enum class RadiusDistribution : std::int32_t {
  Fixed,      // every sphere of the mean radius
  Uniform,    // uniform on mean × (1 ± √3 P)
  Lognormal,  // ln R normal, of σ² = ln(1 + P²) and mean ln(mean) - σ²/2
  Gamma,      // of shape 1/P² and scale mean × P²
};
inline constexpr std::string_view RadiusDistributionNames[] = {"fixed", "uniform", "lognormal", "gamma"};

// No radius exceeds this multiple of the mean: a distribution with a longer
// tail is cut there, that is, taken on condition of a radius at most this,
// so that the searches' reach, set by the largest radius, stays bounded.
inline constexpr double RadiusCutMultiple = 3.0;

// A distribution of radii: its mean and its polydispersity P, the standard
// deviation over the mean, both of the radii drawn, after the cut.
struct RadiusLaw {
  RadiusDistribution distribution = RadiusDistribution::Fixed;
  double mean = 0.0;
  double polydispersity = 0.0;
  bool operator==(const RadiusLaw&) const = default;
};

// What is wrong with a law: a mean that is negative, not finite, or of a
// spread law between 0 and 1e-100, a
// polydispersity that is negative, not finite, past what the distribution
// takes (uniform up to 0.5, where radii come near 0; lognormal up to 0.7;
// gamma from 0.01, below which its distribution function takes too long, to
// 0.7), or given to the fixed radius.
std::optional<std::string> FaultOfRadiusLaw(const RadiusLaw& law);

// The mean radius, square and cube of the cut distribution: a medium of n
// spheres a unit volume fills n × 4/3 π ⟨R³⟩ of it, and its dilute mean free
// path is 1 / (n π ⟨R²⟩). In closed form: the uniform's exactly; the
// lognormal's through Φ, the gamma's through the regularized incomplete gamma
// function (radius_functions.h), to about 1e-12 (their mean and square are
// the law's, to the calibration's tolerance).
struct RadiusMoments {
  double mean = 0.0;
  double meanSquare = 0.0;
  double meanCube = 0.0;
};

// Radii of a law drawn one fraction each. A lognormal or gamma law is the
// cut of the uncut law of its family whose cut has the law's mean and
// polydispersity (the same law where the cut holds less than 2^-60 of its
// mass), found by Newton's method once; a radius is that cut distribution's
// quantile of 1 - fraction, a number in (0, 1], so that no radius is 0. A
// law that spreads no radius (the fixed one, or polydispersity 0) draws
// nothing: every radius is the mean. The uniform's quantile is exact; the
// lognormal's and the gamma's come from a table of the exact distribution
// function at QuantileNodes radii evenly spaced in ln R, from where the lower
// tail holds 2^-60 of the mass to the cut (or to where the upper tail holds
// 2^-60), interpolated by cubic Hermite in the logit ln(p / (1 - p)) with
// the exact slopes, to within 1e-10 of the radius: a Log and a look-up a
// radius. The table is built once, with the engine's
// own Exp and Log, so every machine draws the same radii.
class RadiusSampler {
 public:
  // Throws SimulationError with FaultOfRadiusLaw's words.
  explicit RadiusSampler(const RadiusLaw& law);

  // 0 or 1.
  int DrawsPerRadius() const { return spread_ ? 1 : 0; }
  // The radius of `fraction`, in [0, 1); the mean for a law that draws nothing.
  double Radius(double fraction) const;
  // `count` radii, each from the next fraction of `fractions` (none drawn
  // for a law that draws nothing).
  void Fill(std::int64_t count, FractionStream fractions, double* radii) const;
  // No radius is larger.
  double Largest() const { return largest_; }
  RadiusMoments Moments() const { return moments_; }
  // The law before the cut: the law itself but for a lognormal or gamma law
  // the cut moves.
  const RadiusLaw& Uncut() const { return uncut_; }

  static constexpr int QuantileNodes = 4096;

 private:
  // The quantile: node k at logit[k] has radius[k] and slope dR/dw
  // slope[k]; the nodes of bucket b of the logits, evenly split, start at
  // bucketFirst[b].
  struct Table {
    std::vector<double> logit, radius, slope;
    std::vector<std::int32_t> bucketFirst;
    double bucketScale = 0.0;  // buckets a unit of logit

    void IndexBuckets();
    double Radius(double w) const;
  };
  // The radius with masses `below` and `above` it.
  double TableRadius(double below, double above) const;

  RadiusLaw law_;
  RadiusLaw uncut_;
  bool spread_ = false;
  double smallest_ = 0.0;  // uniform: the bounds of the radii
  double largest_ = 0.0;
  double cutMass_ = 1.0;   // the share of the distribution below the cut
  double cutAbove_ = 0.0;  // and above it
  Table table_;
  RadiusMoments moments_;
};

}  // namespace photonsim
