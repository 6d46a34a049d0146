/*
 * Formats path records as CSV rows for the per-path and exit outputs, each row writer matching its
 * header's column order. Reals go through FormatExact, while walls, faces and outcomes are written
 * as names.
 */
#include "runner/csv_output.h"

namespace photonsim::batch {

// The walls set are joined with '+' in this fixed order, e.g. "output+x0"; a point on no wall
// gives an empty column.
std::string WallNames(const WallMarks& marks) {
  const std::pair<bool, const char*> named[] = {
      {marks.outputSurface, "output"},
      {marks.incidentSurface, "incident"},
      {marks.wallX0, "x0"},
      {marks.wallXL, "xL"},
      {marks.wallY0, "y0"},
      {marks.wallYL, "yL"},
  };
  std::string names;
  for (const auto& [set, name] : named) {
    if (!set) continue;
    if (!names.empty()) names += '+';
    names += name;
  }
  return names;
}

std::string FaceName(Face face) {
  constexpr const char* names[] = {"output", "incident", "x0", "xL", "y0", "yL", "none"};
  // The table is indexed by the enum's value, so the order of these names must follow Face's
  // order.
  return names[static_cast<std::size_t>(face)];
}

std::string OutcomeName(PathOutcome outcome) {
  constexpr const char* names[] = {"wall", "trapped", "cutoff"};
  // The same rule applies here: the order must follow PathOutcome.
  return names[static_cast<std::size_t>(outcome)];
}

void WritePerPathHeader(std::ostream& out) {
  out << "path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome,transmitted,reflected,lost,absorbed\n";
}

void WritePerPathRow(std::ostream& out, const PathRecord& record) {
  out << record.path << ',' << FormatExact(record.length) << ',' << record.scatterings << ','
      << FormatExact(record.end.x) << ',' << FormatExact(record.end.y) << ',' << FormatExact(record.end.z) << ','
      << WallNames(record.marks) << ',' << FormatExact(record.direction.x) << ',' << FormatExact(record.direction.y)
      << ',' << FormatExact(record.direction.z) << ',' << OutcomeName(record.outcome) << ','
      << FormatExact(record.transmitted) << ',' << FormatExact(record.reflected) << ',' << FormatExact(record.lost)
      << ',' << FormatExact(record.absorbed) << '\n';
}

void WriteExitsHeader(std::ostream& out) { out << "path,face,x,y,z,dx,dy,dz,length,share,scatterings\n"; }

void WriteExitRows(std::ostream& out, const PathRecord& record) {
  // A path writes one row per exit, so a path that left through no face writes no rows at all.
  for (const PathExit& exit : record.exits) {
    out << record.path << ',' << FaceName(exit.face) << ',' << FormatExact(exit.point.x) << ','
        << FormatExact(exit.point.y) << ',' << FormatExact(exit.point.z) << ',' << FormatExact(exit.direction.x)
        << ',' << FormatExact(exit.direction.y) << ',' << FormatExact(exit.direction.z) << ','
        << FormatExact(exit.length) << ',' << FormatExact(exit.share) << ',' << exit.scatterings << '\n';
  }
}

}  // namespace photonsim::batch
