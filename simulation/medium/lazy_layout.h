#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "simulation/parameters/parameters.h"

namespace photonsim {

// A lazy medium holds up to what a double counts exactly.
inline constexpr std::int64_t MaxLazyScatterers = std::int64_t{1} << 53;

using CellIndex = std::array<std::int64_t, 3>;

// How a lazy medium cuts its box: 2^bits cells along each axis, so that each
// split of the tree halves a node's volume exactly, and cells at least as
// wide as the distance within which a cell lists spheres, so that those all
// have their centres in the cell or its 26 neighbours.
//
// The tree: the root (id 1) holds all N centres; the node of id k splits its
// count between its halves 2k and 2k + 1 along the axis of its level, and
// the leaves (ids 2^depth to 2^(depth+1) - 1) are the cells. Every node's
// draws and every cell's centres have a stretch of the path's Philox stream
// of their own, numbered by the id.
struct LazyLayout {
  std::int64_t scatterers = 0;
  double radius = 0.0;
  std::array<double, 3> size{};
  std::array<int, 3> bits{};
  std::array<double, 3> side{};
  int depth = 0;
  std::array<std::int8_t, 64> axisOfLevel{};  // the axis level ℓ of the tree halves
  // Where bit b of a cell's index along an axis lies in its leaf id.
  std::array<std::array<std::int8_t, 64>, 3> placeOfBit{};
  // Rounding allowed in the cell arithmetic, and the distance from a cell
  // within which it lists a sphere's centre.
  double margin = 0.0;
  double listRadius = 0.0;

  std::int64_t CellsAlong(int axis) const { return std::int64_t{1} << bits[axis]; }
  std::uint64_t LeafId(const CellIndex& cell) const;
  CellIndex CellOf(std::uint64_t leafId) const;
  std::uint64_t FirstLeaf() const { return std::uint64_t{1} << depth; }
};

// The layout for the parameters' medium; throws SimulationError where
// LazyMediumFault finds one.
LazyLayout ChooseLazyLayout(const Parameters& parameters);

// Why the parameters' medium cannot be placed lazily: a count out of range;
// a medium so dense that a cell would hold more centres than its stretch of
// the stream can draw; or an entered direction longer than unit length,
// whose hits the formula finds ever farther from the ray, beyond the cells'
// lists: its search in boxes of cells could draw the whole of a huge medium.
std::optional<ParameterFault> LazyMediumFault(const Parameters& parameters);

// Where a node's and a cell's stretches of the path's stream start; both lie
// below PhiloxEntryBlock, where the entry draws start.
inline constexpr int StretchBits = 20;
inline constexpr std::uint64_t CellStretches = std::uint64_t{1} << 62;
inline constexpr std::uint64_t NodeBlock(std::uint64_t id) { return id << StretchBits; }
inline constexpr std::uint64_t CellBlock(std::uint64_t leafId) { return CellStretches | (leafId << StretchBits); }
// A cell's stretch of 2^20 blocks draws three fractions a centre.
inline constexpr std::int64_t MostCentresInCell = (std::int64_t{2} << StretchBits) / 3;

}  // namespace photonsim
