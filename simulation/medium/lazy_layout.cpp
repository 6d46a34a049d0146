#include "simulation/medium/lazy_layout.h"

#include <algorithm>
#include <cmath>

#include "simulation/medium/nearest_scatterer.h"
#include "simulation/medium/root_bounds.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Ids below 2^42 keep a node's and a cell's stretches below CellStretches.
constexpr int MostDepth = 41;
// About this many centres a cell: fewer cells to draw along a path, against
// more spheres listed in each.
constexpr double CentresPerCell = 0.5;
// A cell holding more than this on average could, rarely, outgrow its
// stretch of the stream.
constexpr double MostMeanPerCell = 65536.0;
// A point's cell, a face, a crossing's distance and a list's box each take
// a few roundings of values up to the reach; this allows for far more.
const double CellArithmeticRounding = Gamma(64);
// Directions within about 5e-13 of unit length are followed cell by cell;
// reflections keep the entered length to some ulps.
constexpr double ListedExcess = 1e-12;

LazyLayout Layout(const Parameters& parameters) {
  LazyLayout layout;
  layout.scatterers = std::max<std::int64_t>(parameters.scatterers, 0);
  layout.radius = parameters.radius;
  const Cavity& cavity = parameters.cavity;
  layout.size = {cavity.lx, cavity.ly, cavity.l};
  const double farthest = cavity.lx + cavity.ly + cavity.l;
  const double reach = std::max({cavity.lx, cavity.ly, cavity.l}) + parameters.radius + NoHitDistance;
  layout.margin = CellArithmeticRounding * reach;
  // Covers the reach of a search up to the farthest bound and its slack: see
  // LazyMedium::FindNearest.
  const double longest = NoHitDistance + farthest;
  const double r = parameters.radius;
  layout.listRadius = HitRadiusAt(r * r, ListedExcess, longest, 4 * layout.margin,
                                  3 * RootRoundingWithin(1.001 * farthest, 1.001, r));
  const double volume = cavity.lx * cavity.ly * cavity.l;
  const double wanted = layout.scatterers > 0
                            ? Cbrt(volume / static_cast<double>(layout.scatterers) * CentresPerCell)
                            : std::numeric_limits<double>::infinity();
  const double side = std::max(layout.listRadius, wanted);
  for (int axis = 0; axis < 3; ++axis) {
    int& bits = layout.bits[axis];
    while (bits < MostDepth && std::ldexp(layout.size[axis], -(bits + 1)) >= side) ++bits;
  }
  while (layout.bits[0] + layout.bits[1] + layout.bits[2] > MostDepth)
    --*std::max_element(layout.bits.begin(), layout.bits.end());
  std::array<int, 3> left = layout.bits;
  layout.depth = left[0] + left[1] + left[2];
  for (int level = 0; level < layout.depth; ++level) {
    const auto axis = static_cast<std::int8_t>(std::max_element(left.begin(), left.end()) - left.begin());
    layout.axisOfLevel[static_cast<std::size_t>(level)] = axis;
    const int bit = --left[static_cast<std::size_t>(axis)];
    layout.placeOfBit[static_cast<std::size_t>(axis)][static_cast<std::size_t>(bit)] =
        static_cast<std::int8_t>(layout.depth - 1 - level);
  }
  for (int axis = 0; axis < 3; ++axis) layout.side[axis] = std::ldexp(layout.size[axis], -layout.bits[axis]);
  return layout;
}

}  // namespace

// Each index's bits placed where the levels of its axis put them.
std::uint64_t LazyLayout::LeafId(const CellIndex& cell) const {
  std::uint64_t id = FirstLeaf();
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const auto index = static_cast<std::uint64_t>(cell[axis]);
    for (int bit = 0; bit < bits[axis]; ++bit)
      id |= (index >> bit & 1) << placeOfBit[axis][static_cast<std::size_t>(bit)];
  }
  return id;
}

CellIndex LazyLayout::CellOf(std::uint64_t leafId) const {
  CellIndex cell{};
  for (int level = 0; level < depth; ++level) {
    const auto axis = static_cast<std::size_t>(axisOfLevel[static_cast<std::size_t>(level)]);
    const std::uint64_t bit = leafId >> (depth - 1 - level) & 1;
    cell[axis] = cell[axis] << 1 | static_cast<std::int64_t>(bit);
  }
  return cell;
}

LazyLayout ChooseLazyLayout(const Parameters& parameters) {
  if (std::optional<ParameterFault> fault = LazyMediumFault(parameters)) throw SimulationError(fault->reason);
  return Layout(parameters);
}

std::optional<ParameterFault> LazyMediumFault(const Parameters& parameters) {
  if (parameters.scatterers < 0 || parameters.scatterers > MaxLazyScatterers) {
    return ParameterFault{ParameterField::Scatterers, "the number of scatterers must be from 0 to " +
                                                          std::to_string(MaxLazyScatterers) + " in a lazy medium"};
  }
  const LazyLayout layout = Layout(parameters);
  const double mean = static_cast<double>(layout.scatterers) / std::ldexp(1.0, layout.depth);
  if (!(mean <= MostMeanPerCell)) {
    return ParameterFault{ParameterField::Scatterers,
                          "a lazy medium this dense would hold about " +
                              std::to_string(static_cast<std::int64_t>(mean)) + " centres in each of its cells, " +
                              "more than " + std::to_string(static_cast<std::int64_t>(MostMeanPerCell)) +
                              ": fewer or smaller spheres, or a larger box"};
  }
  // Diffuse light enters along directions of its own, of unit length.
  const Vec3& d = parameters.direction;
  const double lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  if (parameters.source.kind != SourceKind::Lambertian && !(lengthSquared <= 1.0 + ListedExcess)) {
    return ParameterFault{ParameterField::Direction,
                          "a lazy medium takes a direction of length at most 1 (to within " +
                              FormatShortest(ListedExcess) + " in its square), which keeps its search near the " +
                              "ray; |D|² is " + FormatShortest(lengthSquared)};
  }
  return std::nullopt;
}

}  // namespace photonsim
