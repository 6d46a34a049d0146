#pragma once

#include <array>

namespace photonsim {

inline constexpr int HistogramBins = 100;
// Paths per path-length bin: doubles that grow by each exit's share, 1.0
// for a path that leaves whole.
using FlightHistogram = std::array<double, HistogramBins>;

// A bin is cavity L / BinDivisor wide.
inline constexpr double BinDivisor = 20;
inline constexpr int NoBin = -1;

// The bounds of bin number `bin` (1 ... HistogramBins): the open interval from
// (bin × L) / 20 to ((bin + 1) × L) / 20. Unchecked: with a huge L they overflow.
inline double BinLowerBound(int bin, double cavityL) { return (bin * cavityL) / BinDivisor; }
inline double BinUpperBound(int bin, double cavityL) { return ((bin + 1) * cavityL) / BinDivisor; }

// Edge i is the lower bound of bin i + 1; the last, the upper bound of the last bin.
using BinEdges = std::array<double, HistogramBins + 1>;
inline BinEdges BinEdgesOf(double cavityL) {
  BinEdges edges{};
  for (int i = 0; i < HistogramBins; ++i) edges[static_cast<std::size_t>(i)] = BinLowerBound(i + 1, cavityL);
  edges[HistogramBins] = BinUpperBound(HistogramBins, cavityL);
  return edges;
}

// Adds `share` of a path of `length` to `histogram`; returns the index of the
// bin it went into, or NoBin. Every lower bound is computed, and an upper
// bound wherever the lower one lies below the length, so a cavity large
// enough to overflow one fails with "Floating point overflow", even after the
// path has been counted.
int AddToFlightHistogram(FlightHistogram& histogram, double length, double cavityL, double share = 1.0);

}  // namespace photonsim
