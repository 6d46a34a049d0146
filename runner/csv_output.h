#pragma once

#include <ostream>
#include <string>

#include "simulation/numbers/number_format.h"
#include "simulation/path/path_tracer.h"

namespace photonsim::batch {

// The set marks joined by '+', in the order output, incident, x0, xL, y0, yL.
std::string WallNames(const WallMarks& marks);
// "output", "incident", "x0", "xL", "y0", "yL", or "none".
std::string FaceName(Face face);
// "wall", "trapped" or "cutoff".
std::string OutcomeName(PathOutcome outcome);

// One row a path: path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome,
// transmitted,reflected,lost; (x, y, z) is where it ended, (dx, dy, dz) its
// final direction, and the last three the shares that left through z = L,
// z = 0 and the side walls.
void WritePerPathHeader(std::ostream& out);
void WritePerPathRow(std::ostream& out, const PathRecord& record);

// One row an exit: path,face,x,y,z,dx,dy,dz,length,share.
void WriteExitsHeader(std::ostream& out);
void WriteExitRows(std::ostream& out, const PathRecord& record);

}  // namespace photonsim::batch
