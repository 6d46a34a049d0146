// The per-face histograms of a run: each exit's share in the bin of its
// length, in the histogram of the face it left through, and in the total.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "simulation/run/run.h"
#include "simulation/run/run_summary.h"

namespace photonsim {
namespace {

PathExit Exit(Face face, int bin, double share) {
  PathExit exit;
  exit.face = face;
  exit.histogramBin = bin;
  exit.share = share;
  return exit;
}

PathRecord WithExits(std::vector<PathExit> exits) {
  PathRecord record;
  record.exits = std::move(exits);
  return record;
}

// One bin set a histogram; the rest 0.
struct Bin {
  int bin;
  double value;
};

void ExpectBins(const FlightHistogram& histogram, const std::vector<Bin>& bins, const char* which) {
  FlightHistogram expected{};
  for (const Bin& b : bins) expected[static_cast<std::size_t>(b.bin)] = b.value;
  for (int bin = 0; bin < HistogramBins; ++bin)
    EXPECT_EQ(histogram[static_cast<std::size_t>(bin)], expected[static_cast<std::size_t>(bin)])
        << which << ", bin " << bin;
}

// Two paths' exits through every face, by hand: z = L into transmitted,
// z = 0 into reflected, the four side walls together into sides, an exit in
// no bin nowhere. Parts counted apart and added give the same.
TEST(FaceHistograms, EachExitGoesIntoItsFacesHistogramAndTheTotal) {
  const std::vector<PathRecord> records = {
      WithExits({Exit(Face::Output, 5, 0.5), Exit(Face::Incident, 5, 0.25), Exit(Face::X0, 9, 0.125),
                 Exit(Face::YL, 9, 0.0625), Exit(Face::Incident, NoBin, 0.0625)}),
      WithExits({Exit(Face::XL, 5, 0.5), Exit(Face::Y0, 2, 0.25), Exit(Face::Incident, 2, 0.25)}),
  };
  RunSummary whole;
  for (const PathRecord& record : records) whole.Count(record);
  RunSummary first, second, parts;
  first.Count(records[0]);
  second.Count(records[1]);
  parts.Add(second);
  parts.Add(first);
  for (const RunSummary* summary : {&whole, &parts}) {
    SCOPED_TRACE(summary == &whole ? "counted" : "added in parts");
    const FaceHistograms faces = HistogramsOf(*summary);
    ExpectBins(faces.transmitted, {{5, 0.5}}, "transmitted");
    ExpectBins(faces.reflected, {{2, 0.25}, {5, 0.25}}, "reflected");
    ExpectBins(faces.sides, {{2, 0.25}, {5, 0.5}, {9, 0.1875}}, "sides");
    ExpectBins(faces.total, {{2, 0.5}, {5, 1.25}, {9, 0.1875}}, "total");
  }
}

// Walls that reflect nothing: every path leaves whole through one face, so
// each face's histogram counts whole paths, counted here from the records
// apart from the summary. A slanted photon in a flat box leaves through all
// three kinds of face.
TEST(FaceHistograms, ARunsFaceHistogramsCountEachPathAtItsExitFace) {
  const Parameters parameters{.scatterers = 300, .radius = 2, .cavity = {40, 60, 20}, .direction = {0.6, 0, 0.8}};
  RunOptions run;
  run.count = 600;
  run.threads = 2;
  std::array<FlightHistogram, 3> counted{};  // transmitted, reflected, sides
  RunSummary summary;
  RunPaths(parameters, run, summary, [&counted](const PathRecord& record) {
    for (const PathExit& exit : record.exits) {
      if (exit.histogramBin == NoBin) continue;
      const std::size_t face = exit.face == Face::Output ? 0 : exit.face == Face::Incident ? 1 : 2;
      counted[face][static_cast<std::size_t>(exit.histogramBin)] += 1;
    }
    return true;
  });
  const FaceHistograms faces = HistogramsOf(summary);
  const FlightHistogram* found[3] = {&faces.transmitted, &faces.reflected, &faces.sides};
  const char* names[3] = {"transmitted", "reflected", "sides"};
  for (std::size_t face = 0; face < 3; ++face) {
    SCOPED_TRACE(names[face]);
    double paths = 0;
    for (int bin = 0; bin < HistogramBins; ++bin) {
      const auto b = static_cast<std::size_t>(bin);
      EXPECT_EQ((*found[face])[b], counted[face][b]) << "bin " << bin;
      EXPECT_EQ(faces.total[b], counted[0][b] + counted[1][b] + counted[2][b]) << "bin " << bin;
      paths += counted[face][b];
    }
    EXPECT_GE(paths, 30) << "too few paths leave through this face to show a fault";
  }
}

}  // namespace
}  // namespace photonsim
