#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "simulation/flight_histogram.h"
#include "simulation/path_tracer.h"

namespace photonsim::batch {

// Shortest text that reads back as the same double.
std::string FormatShortest(double value);
// 17 significant digits: reads back as the same double in any reader.
std::string FormatExact(double value);

// The set marks joined by '+', in the order output, incident, x0, xL, y0, yL.
std::string WallNames(const WallMarks& marks);

// "wall" or "trapped".
std::string OutcomeName(PathOutcome outcome);

// One row a path: path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome;
// (x, y, z) is where it ended and (dx, dy, dz) its final direction.
void WritePerPathHeader(std::ostream& out);
void WritePerPathRow(std::ostream& out, const PathRecord& record);

void WriteHistogram(std::ostream& out, const FlightHistogram& histogram, double cavityL);

}  // namespace photonsim::batch
