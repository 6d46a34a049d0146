#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "simulation/path_trace.h"
#include "simulation/simulation_state.h"

namespace photonsim::batch {

// Shortest text that reads back as the same double.
std::string FormatShortest(double value);
// 17 significant digits: reads back as the same double in any reader.
std::string FormatExact(double value);

// The set marks joined by '+', in the order output, incident, x0, xL, y0, yL.
std::string WallNames(const WallMarks& marks);

void WritePerPathHeader(std::ostream& out);
void WritePerPathRow(std::ostream& out, std::int64_t path, const PathOutcome& outcome);

void WriteHistogram(std::ostream& out, const std::array<double, HistogramBins>& histogram, double cavityL);

}  // namespace photonsim::batch
