/*
 * Formats doubles with to_chars, which ignores the stream's locale, and writes the per-path and
 * histogram CSV text. Wall marks become a list joined by '+', and outcomes become a word.
 */
#include "batch/csv_output.h"

#include <charconv>

#include "simulation/flight_histogram.h"

namespace photonsim::batch {
namespace {

constexpr int ExactDigits = 17;

template <typename... Precision>
std::string Format(double value, Precision... precision) {
  char buffer[64];
  // With no precision, to_chars gives the shortest text that reads back exactly; with 17, the
  // general format at 17 significant digits. 64 characters hold any double in either form.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision...);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatShortest(double value) { return Format(value); }
std::string FormatExact(double value) { return Format(value, ExactDigits); }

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
  // No marks give an empty field; output and x0 both set give "output+x0".
  for (const auto& [set, name] : named) {
    if (!set) continue;
    if (!names.empty()) names += '+';
    names += name;
  }
  return names;
}

// Any outcome other than Trapped is written as "wall".
std::string OutcomeName(PathOutcome outcome) { return outcome == PathOutcome::Trapped ? "trapped" : "wall"; }

void WritePerPathHeader(std::ostream& out) { out << "path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome\n"; }

void WritePerPathRow(std::ostream& out, const PathRecord& record) {
  out << record.path << ',' << FormatExact(record.length) << ',' << record.scatterings << ','
      << FormatExact(record.end.x) << ',' << FormatExact(record.end.y) << ',' << FormatExact(record.end.z) << ','
      << WallNames(record.marks) << ',' << FormatExact(record.direction.x) << ',' << FormatExact(record.direction.y)
      << ',' << FormatExact(record.direction.z) << ',' << OutcomeName(record.outcome) << '\n';
}

void WriteHistogram(std::ostream& out, const FlightHistogram& histogram, double cavityL) {
  out << "bin,from,to,count\n";
  // Bins are numbered from 1 in the file, while histogram is indexed from 0.
  for (int bin = 1; bin <= HistogramBins; ++bin) {
    out << bin << ',' << FormatExact(BinLowerBound(bin, cavityL)) << ',' << FormatExact(BinUpperBound(bin, cavityL))
        << ',' << FormatExact(histogram[bin - 1]) << '\n';
  }
}

}  // namespace photonsim::batch
