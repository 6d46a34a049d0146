/*
 * Places non-overlapping spheres wholly inside the cavity box by random sequential addition. Radii
 * are checked and sorted largest first. The packing is refused before any placement if the largest
 * sphere cannot fit between the walls or the filled volume passes the saturation fraction. Each
 * sphere then gets up to MostPlacingAttempts random centres. Placing keeps the SphereGrid and the
 * output Spheres in step, so the grid answers the overlap test for every sphere placed so far.
 */
#include "simulation/medium/hard_packing.h"

#include <algorithm>
#include <functional>

#include "simulation/medium/sphere_grid.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

double BoxVolume(const Cavity& cavity) { return cavity.lx * cavity.ly * cavity.l; }

// A centre `fraction` of the way from r to side - r, or none when rounding
// took the sphere past a wall.
bool CentreInside(double radius, double side, double fraction, double& centre) {
  // The centre spans r to side - r: with r = 1, side = 10 and fraction 0.5 it is 1 + 0.5 × 8 = 5.
  // The check catches rounding that carries it past a wall at either end.
  centre = radius + fraction * (side - 2 * radius);
  return centre - radius >= 0 && centre + radius <= side;
}

struct Placing {
  const Cavity& cavity;
  Spheres& placed;
  SphereGrid& grid;  // the spheres placed

  bool HasRoom(double x, double y, double z, double radius) const {
    return grid.VisitNeighbours(x, y, z, [&](const SphereGrid::Entry& other) {
      const double dx = x - other.x, dy = y - other.y, dz = z - other.z;
      const double reach = radius + other.radius;
      // Spheres that only touch, at a distance equal to the sum of their radii, still leave room;
      // only a strictly smaller distance overlaps.
      return !(dx * dx + dy * dy + dz * dz < reach * reach);
    });
  }

  // Whether a sphere of `radius` found room within MostPlacingAttempts.
  bool Place(double radius, FractionStream fractions) {
    for (std::int64_t attempt = 0; attempt < MostPlacingAttempts; ++attempt) {
      // All three drawn whatever the first gives: an attempt takes three fractions.
      double x, y, z;
      const bool insideX = CentreInside(radius, cavity.lx, fractions(), x);
      const bool insideY = CentreInside(radius, cavity.ly, fractions(), y);
      const bool insideZ = CentreInside(radius, cavity.l, fractions(), z);
      if (!(insideX && insideY && insideZ) || !HasRoom(x, y, z, radius)) continue;
      // The grid's id for the sphere is its index in `placed`, taken before Add raises the count.
      grid.Insert(static_cast<std::int32_t>(placed.Count()), x, y, z, radius);
      placed.Add(x, y, z, radius);
      return true;
    }
    return false;
  }
};

std::string NoRoomMessage(const Spheres& placed, std::size_t wanted, const Cavity& cavity) {
  double filled = 0.0;
  // The fraction reported counts only the spheres already placed, over the whole box's volume.
  for (const double radius : placed.radius) filled += SphereVolume(radius);
  return "random sequential addition placed " + std::to_string(placed.Count()) + " of " + std::to_string(wanted) +
         " hard spheres, a packing fraction of " + FormatShortest(filled / BoxVolume(cavity)) +
         ", before the next found no room in " + std::to_string(MostPlacingAttempts) +
         " attempts; it reaches at most " + FormatShortest(SaturationOfRandomAddition) +
         " with equal spheres, less in a small box";
}

}  // namespace

std::optional<std::string> FaultOfHardPacking(double filledVolume, double largestRadius, const Cavity& cavity) {
  const double narrowest = std::min({cavity.lx, cavity.ly, cavity.l});
  // Negated, so a NaN radius or side is refused as well.
  if (!(2 * largestRadius <= narrowest)) {
    return "a hard sphere of radius " + FormatShortest(largestRadius) + " does not fit in a box " +
           FormatShortest(narrowest) + " wide";
  }
  const double fraction = filledVolume / BoxVolume(cavity);
  // Negated, so a NaN fraction, as from an empty box, is refused too.
  if (!(fraction <= SaturationOfRandomAddition)) {
    return "hard spheres filling " + FormatShortest(fraction) +
           " of the box are past what random sequential addition reaches, a packing fraction of " +
           FormatShortest(SaturationOfRandomAddition) + " with equal spheres";
  }
  return std::nullopt;
}

Spheres PlaceHardSpheres(std::vector<double> radii, const Cavity& cavity, FractionStream fractions) {
  // Largest first, so the largest radius sits at the front and sets the grid's cell width.
  std::sort(radii.begin(), radii.end(), std::greater<>());
  double filled = 0.0;
  for (const double radius : radii) {
    // The negated test also refuses NaN radii.
    if (!(radius > 0)) throw SimulationError("a hard sphere's radius is positive, not " + FormatShortest(radius));
    filled += SphereVolume(radius);
  }
  // An empty list passes 0 as the largest radius to the checks and the grid.
  const double largest = radii.empty() ? 0.0 : radii.front();
  if (const auto fault = FaultOfHardPacking(filled, largest, cavity)) throw SimulationError(*fault);
  Spheres placed;
  for (std::vector<double>* axis : {&placed.x, &placed.y, &placed.z, &placed.radius}) axis->reserve(radii.size());
  // The grid covers the whole box, uses twice the largest radius as its cell width, and is sized
  // for every sphere.
  SphereGrid grid({0.0, 0.0, 0.0}, {cavity.lx, cavity.ly, cavity.l}, 2 * largest, radii.size());
  Placing placing{cavity, placed, grid};
  for (const double radius : radii) {
    // `fractions` is copied into each call, but a copy only refers to the caller's stream, so
    // every sphere's attempts continue one stream.
    if (!placing.Place(radius, fractions)) throw SimulationError(NoRoomMessage(placed, radii.size(), cavity));
  }
  return placed;
}

}  // namespace photonsim
