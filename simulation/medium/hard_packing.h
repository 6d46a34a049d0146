#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulation/medium/fraction_stream.h"
#include "simulation/medium/spheres.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// Random sequential addition of equal spheres in space stops at this
// packing fraction, its saturation as long estimated (a later, finer estimate
// is 0.38413); larger spheres placed first reach somewhat more, a box's walls
// and a bounded number of attempts less.
inline constexpr double SaturationOfRandomAddition = 0.38278;

// Places a sphere takes before the packing is given up.
inline constexpr std::int64_t MostPlacingAttempts = 1000000;

// What refuses hard spheres that fill `filledVolume` of the box with the
// largest of radius `largestRadius` before any is placed: a sphere that does
// not fit between the walls, or a packing fraction past the saturation of
// random sequential addition.
std::optional<std::string> FaultOfHardPacking(double filledVolume, double largestRadius, const Cavity& cavity);

// Spheres of `radii` that do not overlap, each wholly inside the box:
// random sequential addition in decreasing order of radius. Each attempt
// draws x, y and z from `fractions` and puts the centre at r + fraction ×
// (side - 2 r); an attempt whose sphere would overlap one placed before is
// dropped. The spheres come in the order placed. Throws SimulationError with
// FaultOfHardPacking's words, or, when a sphere finds no room in
// MostPlacingAttempts attempts, with the packing fraction reached. O(N) with
// a grid of cells about as wide as the largest sphere. The fractions an
// attempt takes are three, but the attempts a packing takes vary: a stream
// whose paths must be jumped to (the lcg's) cannot be jumped over them, a
// counter-based one (Philox, a block range of its own a path) can.
Spheres PlaceHardSpheres(std::vector<double> radii, const Cavity& cavity, FractionStream fractions);

}  // namespace photonsim
