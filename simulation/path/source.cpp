#include "simulation/path/source.h"

#include <algorithm>
#include <cmath>

#include "simulation/numbers/elementary.h"
#include "simulation/numbers/number_format.h"

namespace photonsim {
namespace {

// A Gaussian beam is cut at this many of its 1/e^2 radii.
constexpr double GaussianCutRadii = 2.0;

// How far from the entry point the source's entry points reach.
double Reach(const Source& source) {
  return source.kind == SourceKind::Gaussian ? GaussianCutRadii * source.beamRadius : source.beamRadius;
}

// The radius of a beam's entry point from a fraction: uniform over the disc,
// or by inverting the Gaussian's radial law, truncated at its cut:
// F(r) = (1 - exp(-2 r^2 / W^2)) / (1 - exp(-2 c^2)), c the cut in radii.
double BeamRadiusAt(const Source& source, double fraction) {
  if (source.kind == SourceKind::Disc) return source.beamRadius * std::sqrt(fraction);
  const double heldMass = -Expm1(-2.0 * GaussianCutRadii * GaussianCutRadii);
  return source.beamRadius * std::sqrt(-0.5 * Log1p(-(fraction * heldMass)));
}

// Rounding must not put a point of a beam that fits just off the face.
Vec3 OnFace(const Vec3& point, const Cavity& cavity) {
  return {std::clamp(point.x, 0.0, cavity.lx), std::clamp(point.y, 0.0, cavity.ly), 0.0};
}

Photon BeamPhoton(const Parameters& parameters, const EntryDraws& draws) {
  const Vec3 centre = EntryPoint(parameters.source, parameters.cavity);
  const double r = BeamRadiusAt(parameters.source, draws[0]);
  const Vec3 point = {centre.x + r * CosTwoPi(draws[1]), centre.y + r * SinTwoPi(draws[1]), 0.0};
  return {OnFace(point, parameters.cavity), parameters.direction};
}

// Uniform over the face; cos θ = sqrt(1 - u) is cosine-weighted and never 0.
Photon LambertianPhoton(const Cavity& cavity, const EntryDraws& draws) {
  const double cosine = std::sqrt(1.0 - draws[2]);
  const double sine = std::sqrt(draws[2]);
  return {{draws[0] * cavity.lx, draws[1] * cavity.ly, 0.0},
          {sine * CosTwoPi(draws[3]), sine * SinTwoPi(draws[3]), cosine}};
}

bool OnInterval(double value, double size) { return value >= 0 && value <= size; }

std::string PointText(const Vec3& point) { return FormatShortest(point.x) + "," + FormatShortest(point.y); }

}  // namespace

int EntryDrawCount(SourceKind kind) {
  constexpr int counts[] = {0, 2, 2, MostEntryDraws};
  return counts[static_cast<std::size_t>(kind)];
}

Vec3 EntryPoint(const Source& source, const Cavity& cavity) {
  return {source.entryX.value_or(cavity.lx / 2), source.entryY.value_or(cavity.ly / 2), 0.0};
}

Photon EnteringPhoton(const Parameters& parameters, const EntryDraws& draws) {
  switch (parameters.source.kind) {
    case SourceKind::Pencil:
      break;
    case SourceKind::Disc:
    case SourceKind::Gaussian:
      return BeamPhoton(parameters, draws);
    case SourceKind::Lambertian:
      return LambertianPhoton(parameters.cavity, draws);
  }
  return {EntryPoint(parameters.source, parameters.cavity), parameters.direction};
}

// Without an early exit the pass vectorises: over the default medium it
// cost a diffuse photon an eighth of its time with one.
bool InsideSphere(const MediumView& medium, const Vec3& point) {
  const double squaredRadius = medium.radius * medium.radius;
  bool inside = false;
  for (std::int32_t i = 0; i < medium.scatterers; ++i) {
    const double dx = point.x - medium.x[i];
    const double dy = point.y - medium.y[i];
    const double dz = point.z - medium.z[i];
    inside |= (dx * dx + dy * dy) + dz * dz < squaredRadius;
  }
  return inside;
}

std::optional<SourceFault> FindSourceFault(const Parameters& parameters) {
  const Source& source = parameters.source;
  const Cavity& cavity = parameters.cavity;
  if (source.kind == SourceKind::Lambertian) return std::nullopt;
  const Vec3 centre = EntryPoint(source, cavity);
  const std::string face = "the face z = 0, " + FormatShortest(cavity.lx) + " by " + FormatShortest(cavity.ly);
  if (!OnInterval(centre.x, cavity.lx) || !OnInterval(centre.y, cavity.ly)) {
    return SourceFault{source.entryX && !OnInterval(centre.x, cavity.lx) ? "entry_x" : "entry_y",
                       "the entry point " + PointText(centre) + " lies outside " + face};
  }
  if (source.kind == SourceKind::Pencil) return std::nullopt;
  const double reach = Reach(source);
  const bool fits =
      centre.x - reach >= 0 && centre.x + reach <= cavity.lx && centre.y - reach >= 0 && centre.y + reach <= cavity.ly;
  if (fits) return std::nullopt;
  const std::string beam = source.kind == SourceKind::Disc
                               ? "the disc of radius " + FormatShortest(reach)
                               : "the Gaussian beam's disc of twice its radius, " + FormatShortest(reach) + ",";
  return SourceFault{"beam_radius", beam + " about " + PointText(centre) + " does not fit on " + face};
}

}  // namespace photonsim
