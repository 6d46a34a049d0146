#pragma once

#include "simulation/simulation_state.h"

namespace photonsim {

// A bin is CavityL / BinDivisor wide.
inline constexpr double BinDivisor = 20;
inline constexpr int NoBin = -1;

// The bounds of bin number `bin` (1 ... HistogramBins): the open interval from
// (bin × L) / 20 to ((bin + 1) × L) / 20. Unchecked: with a huge L they overflow.
inline double BinLowerBound(int bin, double cavityL) { return (bin * cavityL) / BinDivisor; }
inline double BinUpperBound(int bin, double cavityL) { return ((bin + 1) * cavityL) / BinDivisor; }

// Adds the finished path's PathLength to FlightHistogram; returns the index
// of the bin it went into, or NoBin. Every lower bound is computed, and an
// upper bound wherever the lower one lies below PathLength, so a cavity large
// enough to overflow one fails with "Floating point overflow", even after the
// path has been counted.
int AddToFlightHistogram(SimulationState& state);

}  // namespace photonsim
