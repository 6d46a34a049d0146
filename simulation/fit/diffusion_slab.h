#pragma once

#include <vector>

namespace photonsim {

// A slab 0 < z < L in diffusion theory, lit by a pencil beam along the
// normal into z = 0, whose light is taken to start at depth z0 = ℓ*. In
// lengths (speed 1) the "time" is the path length s; with speed c / n in a
// unit of length a picosecond it is the time of flight in ps.
struct DiffusionSlab {
  double thickness = 0;              // L
  double transportMeanFreePath = 0;  // ℓ* = 1 / μs'
  double absorption = 0;             // μa, per unit length
  double speed = 1;                  // v
  double indexRatio = 1;             // n_inside / n_outside at both faces
};

enum class SlabFace { Transmitting, Reflecting };

// D = v ℓ* / 3, in length² per unit time.
double DiffusionConstant(const DiffusionSlab& slab);
// z_e = 2 A ℓ* / 3, the distance beyond each face where the fluence is zero.
double ExtrapolationLength(const DiffusionSlab& slab);

// The share of the launched light that leaves through `face` per unit time
// at `time` (0 before time 0): Fick's flux at the face from the image series
// of Patterson, Chance and Wilson (Appl. Opt. 28, 2331, 1989) with the
// extrapolated boundaries of Contini, Martelli and Zaccanti,
//   T(t) = e^(-μa v t) / (2 t √(4π D t)) Σm [z1 e^(-z1²/4Dt) - z2 e^(-z2²/4Dt)],
//   z1 = L - z0 - 2m(L + 2 z_e), z2 = L + z0 + 2 z_e - 2m(L + 2 z_e),
//   R(t) = e^(-μa v t) / (2 t √(4π D t)) Σm [z3 e^(-z3²/4Dt) + z4 e^(-z4²/4Dt)],
//   z3 = z0 + 2m(L + 2 z_e),     z4 = z0 + 2 z_e - 2m(L + 2 z_e).
// m runs 0, ±1, ±2, ... until every term of a pair ±m lies past the terms'
// peak (z² > 2Dt) and below 2^-60 of the largest term; later terms fall off
// faster than geometrically. Late, from π² D t / (L + 2 z_e)² = 2 on, where
// the image terms would cancel to less than their rounding, the same rate is
// summed as the slab's eigenmodes (the series' Poisson dual).
double ExitRate(const DiffusionSlab& slab, SlabFace face, double time);
double Transmittance(const DiffusionSlab& slab, double time);
double Reflectance(const DiffusionSlab& slab, double time);

// ∫ of ExitRate from `from` to `to`: the expected share of the launched
// light in one bin of a histogram (32-point Gauss-Legendre in the bin).
double ExitShare(const DiffusionSlab& slab, SlabFace face, double from, double to);
// The share in each bin between consecutive `edges`, with the light
// arriving `offset` late: a histogram's expected counts per path launched.
std::vector<double> ExitShares(const DiffusionSlab& slab, SlabFace face, const std::vector<double>& edges,
                               double offset = 0);

// The slab's values checked: thickness, ℓ*, speed and index ratio positive
// and finite, the absorption finite. Throws SimulationError otherwise.
void CheckDiffusionSlab(const DiffusionSlab& slab);

}  // namespace photonsim
