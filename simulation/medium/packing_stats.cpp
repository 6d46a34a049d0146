#include "simulation/medium/packing_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "simulation/medium/sphere_grid.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

constexpr int QuadraturePoints = 20;

// Gauss-Legendre nodes and weights on [-1, 1]: the roots of the Legendre
// polynomial, bracketed on a fine scan and halved down to the last bit.
struct GaussLegendre {
  std::array<double, QuadraturePoints> nodes{}, weights{};
};

// P_n(x) and P_{n-1}(x) by the three-term recurrence.
std::array<double, 2> Legendre(double x) {
  double previous = 1.0, current = x;
  for (int k = 2; k <= QuadraturePoints; ++k) {
    const double next = ((2 * k - 1) * x * current - (k - 1) * previous) / k;
    previous = current;
    current = next;
  }
  return {current, previous};
}

GaussLegendre MakeGaussLegendre() {
  GaussLegendre rule;
  constexpr int Steps = 50 * QuadraturePoints;
  int found = 0;
  for (int step = 0; step < Steps && found < QuadraturePoints; ++step) {
    double a = -1.0 + 2.0 * step / Steps, b = -1.0 + 2.0 * (step + 1) / Steps;
    if ((Legendre(a)[0] < 0) == (Legendre(b)[0] < 0)) continue;
    const bool rising = Legendre(a)[0] < 0;
    for (;;) {
      const double middle = a + (b - a) / 2;
      if (middle <= a || middle >= b) break;
      ((Legendre(middle)[0] < 0) == rising ? a : b) = middle;
    }
    const double x = a;
    const auto [pn, pn1] = Legendre(x);
    const double derivative = QuadraturePoints * (x * pn - pn1) / (x * x - 1);
    rule.nodes[static_cast<std::size_t>(found)] = x;
    rule.weights[static_cast<std::size_t>(found)] = 2 / ((1 - x * x) * derivative * derivative);
    ++found;
  }
  return rule;
}

const GaussLegendre& Rule() {
  static const GaussLegendre rule = MakeGaussLegendre();
  return rule;
}

// ∫ f over [a, b] with x = a + (b - a)(3s² - 2s³), whose derivative vanishes
// at both ends, so that a square-root edge at either end becomes smooth.
template <typename F>
double Integrate(double a, double b, const F& f) {
  if (!(b > a)) return 0.0;
  const GaussLegendre& rule = Rule();
  double sum = 0.0;
  for (int k = 0; k < QuadraturePoints; ++k) {
    const double s = (1 + rule.nodes[static_cast<std::size_t>(k)]) / 2;
    const double x = a + (b - a) * (s * s * (3 - 2 * s));
    sum += rule.weights[static_cast<std::size_t>(k)] / 2 * (b - a) * (6 * s * (1 - s)) * f(x);
  }
  return sum;
}

// ∫ f over [a, b], in pieces between the `breaks` that fall inside.
template <typename F>
double IntegratePieces(double a, double b, std::vector<double> breaks, const F& f) {
  breaks.push_back(a);
  breaks.push_back(b);
  std::sort(breaks.begin(), breaks.end());
  double sum = 0.0;
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    sum += Integrate(std::max(breaks[k], a), std::min(breaks[k + 1], b), f);
  }
  return sum;
}

// Where, at distances ±√(half² - q²) from `centre`, a chord of half length
// `half` starts meeting a wall `q` away.
void AddBreaks(double centre, double half, std::initializer_list<double> walls, std::vector<double>& breaks) {
  for (const double q : walls) {
    if (!(q < half)) continue;
    const double offset = std::sqrt(half * half - q * q);
    breaks.push_back(centre - offset);
    breaks.push_back(centre + offset);
  }
}

// The length of [c - h, c + h] inside [0, side].
double ChordInside(double c, double h, double side) {
  return std::max(std::min(c + h, side) - std::max(c - h, 0.0), 0.0);
}

double VolumeInside(const Spheres& spheres, std::size_t i, const Cavity& cavity) {
  const double cx = spheres.x[i], cy = spheres.y[i], cz = spheres.z[i], r = spheres.radius[i];
  const auto within = [r](double c, double side) { return c - r >= 0 && c + r <= side; };
  if (within(cx, cavity.lx) && within(cy, cavity.ly) && within(cz, cavity.l)) return SphereVolume(r);
  const double qx[2] = {std::abs(cx), std::abs(cavity.lx - cx)}, qy[2] = {std::abs(cy), std::abs(cavity.ly - cy)};
  // The cut through the sphere at height z: a disc of radius w against the
  // rectangle [0, lx] × [0, ly].
  const auto area = [&](double z) {
    const double w2 = std::max(r * r - (z - cz) * (z - cz), 0.0), w = std::sqrt(w2);
    std::vector<double> breaks;
    AddBreaks(cx, w, {qy[0], qy[1]}, breaks);
    return IntegratePieces(std::max(cx - w, 0.0), std::min(cx + w, cavity.lx), std::move(breaks), [&](double x) {
      return ChordInside(cy, std::sqrt(std::max(w2 - (x - cx) * (x - cx), 0.0)), cavity.ly);
    });
  };
  std::vector<double> breaks;
  AddBreaks(cz, r, {qx[0], qx[1], qy[0], qy[1]}, breaks);
  for (const double a : qx) {
    for (const double b : qy) AddBreaks(cz, r, {std::sqrt(a * a + b * b)}, breaks);
  }
  return IntegratePieces(std::max(cz - r, 0.0), std::min(cz + r, cavity.l), std::move(breaks), area);
}

struct Bounds {
  std::array<double, 3> low, high;
};

Bounds BoundsOf(const Spheres& spheres) {
  Bounds bounds{{spheres.x[0], spheres.y[0], spheres.z[0]}, {spheres.x[0], spheres.y[0], spheres.z[0]}};
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    const double centre[3] = {spheres.x[i], spheres.y[i], spheres.z[i]};
    for (int axis = 0; axis < 3; ++axis) {
      bounds.low[axis] = std::min(bounds.low[axis], centre[axis]);
      bounds.high[axis] = std::max(bounds.high[axis], centre[axis]);
    }
  }
  return bounds;
}

// Calls visit(i, j, squared distance) once for every pair i > j of `spheres`
// whose centres lie in neighbouring cells of a grid at least `side` wide;
// returns the grid's side.
template <typename Visit>
double VisitNearPairs(const Spheres& spheres, double side, const Visit& visit) {
  const Bounds bounds = BoundsOf(spheres);
  SphereGrid grid(bounds.low, bounds.high, side, spheres.Count());
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    grid.VisitNeighbours(spheres.x[i], spheres.y[i], spheres.z[i], [&](const SphereGrid::Entry& other) {
      const double dx = spheres.x[i] - other.x, dy = spheres.y[i] - other.y, dz = spheres.z[i] - other.z;
      visit(i, static_cast<std::size_t>(other.item), dx * dx + dy * dy + dz * dz);
      return true;
    });
    grid.Insert(static_cast<std::int32_t>(i), spheres.x[i], spheres.y[i], spheres.z[i], spheres.radius[i]);
  }
  return grid.Side();
}

double SmallestGap(const Spheres& spheres) {
  double largest = 0.0;
  for (const double radius : spheres.radius) largest = std::max(largest, radius);
  double gap = std::numeric_limits<double>::infinity();
  // A pair the grid leaves out is more than its side apart: once the
  // smallest gap found is below the side less two of the largest radii, none
  // left out is smaller. A wider grid otherwise.
  for (double side = 2 * largest;;) {
    const double reached = VisitNearPairs(spheres, side, [&](std::size_t i, std::size_t j, double squared) {
      gap = std::min(gap, std::sqrt(squared) - spheres.radius[i] - spheres.radius[j]);
    });
    if (reached == std::numeric_limits<double>::infinity() || gap <= reached - 2 * largest) return gap;
    side = 2 * reached;
  }
}

// ∫ over the ball of radius ρ of (lx - |hx|)(ly - |hy|)(l - |hz|) dh, for ρ
// up to the narrowest side: V² times the chance that two points independent
// and uniform in the box are nearer than ρ.
double CovarianceInBall(const Cavity& cavity, double rho) {
  const double lx = cavity.lx, ly = cavity.ly, l = cavity.l;
  const double rho3 = rho * rho * rho;
  return lx * ly * l * (4 * std::numbers::pi / 3) * rho3 -
         (lx * ly + ly * l + lx * l) * (std::numbers::pi / 2) * rho3 * rho +
         (lx + ly + l) * (8.0 / 15) * rho3 * rho * rho - rho3 * rho3 / 6;
}

std::vector<double> PairCorrelation(const Spheres& spheres, const Cavity& cavity, const std::vector<double>& edges) {
  if (edges.size() < 2) return {};
  Spheres inside;
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    if (spheres.x[i] >= 0 && spheres.x[i] <= cavity.lx && spheres.y[i] >= 0 && spheres.y[i] <= cavity.ly &&
        spheres.z[i] >= 0 && spheres.z[i] <= cavity.l) {
      inside.Add(spheres.x[i], spheres.y[i], spheres.z[i], spheres.radius[i]);
    }
  }
  std::vector<std::int64_t> counts(edges.size() - 1, 0);
  if (inside.Count() >= 2) {
    const double reach = edges.back();
    VisitNearPairs(inside, reach, [&](std::size_t, std::size_t, double squared) {
      const double distance = std::sqrt(squared);
      if (!(distance >= edges.front() && distance < reach)) return;
      const auto above = std::upper_bound(edges.begin(), edges.end(), distance);
      ++counts[static_cast<std::size_t>(above - edges.begin() - 1)];
    });
  }
  const auto n = static_cast<double>(inside.Count());
  const double volume = cavity.lx * cavity.ly * cavity.l;
  const double pairs = n * (n - 1) / 2;
  std::vector<double> correlation(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const double expected =
        pairs * (CovarianceInBall(cavity, edges[k + 1]) - CovarianceInBall(cavity, edges[k])) / (volume * volume);
    correlation[k] = pairs > 0 ? static_cast<double>(counts[k]) / expected : 0.0;
  }
  return correlation;
}

void CheckMeasurable(const Spheres& spheres, const Cavity& cavity, const std::vector<double>& edges) {
  for (const double side : {cavity.lx, cavity.ly, cavity.l}) {
    if (!(side > 0) || !(side <= MaxLength)) {
      throw SimulationError("a packing is measured in a box of sides above 0 up to " + FormatShortest(MaxLength) +
                            ", not " + FormatShortest(side));
    }
  }
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    if (!(std::abs(spheres.x[i]) <= MaxLength && std::abs(spheres.y[i]) <= MaxLength &&
          std::abs(spheres.z[i]) <= MaxLength && spheres.radius[i] > 0 && spheres.radius[i] <= MaxLength)) {
      throw SimulationError("sphere " + std::to_string(i) + " has no finite centre and positive radius");
    }
  }
  const double narrowest = std::min({cavity.lx, cavity.ly, cavity.l});
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const bool rises = k == 0 ? edges[k] >= 0 : edges[k] > edges[k - 1];
    if (!rises || !(edges[k] <= narrowest)) {
      throw SimulationError("the bins of g(r) rise from 0 or more to at most the box's narrowest side, " +
                            FormatShortest(narrowest) + "; edge " + std::to_string(k) + " is " +
                            FormatShortest(edges[k]));
    }
  }
}

}  // namespace

PackingStats MeasurePacking(const Spheres& spheres, const Cavity& cavity, const std::vector<double>& binEdges) {
  CheckMeasurable(spheres, cavity, binEdges);
  PackingStats stats;
  double filled = 0.0;
  for (std::size_t i = 0; i < spheres.Count(); ++i) filled += VolumeInside(spheres, i, cavity);
  stats.packingFraction = filled / (cavity.lx * cavity.ly * cavity.l);
  stats.smallestGap = spheres.Count() < 2 ? std::numeric_limits<double>::infinity() : SmallestGap(spheres);
  stats.pairCorrelation = PairCorrelation(spheres, cavity, binEdges);
  return stats;
}

}  // namespace photonsim
