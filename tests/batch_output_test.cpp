// The batch executable's per-path CSV and summary, read as a user reads them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/batch_process.h"

namespace photonsim {
namespace {

// Keeps empty fields, the last one too: a path on no wall ends its row in ','.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields(1);
  for (const char c : row) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Leading columns path,length,scatterings,x,y,z,walls; any after them are not read.
constexpr std::size_t WallsColumn = 6;

TEST(BatchOutput, NamesTheWallsOfAPathEndJoinedByPlus) {
  const struct {
    const char* arguments;
    const char* walls;
  } cases[] = {
      {"--l 50 --xd -1 --yd -1 --zd 1", "output+x0+y0"},  // to the corner (0, 0, L)
      {"--xd 1 --yd 1 --zd 0", "incident+xL+yL"},         // along z = 0 to the edge (Lx, Ly)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const BatchRun run = RunBatch(std::string("--paths 1 --scatterers 0 --per-path - ") + c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = Lines(run.out);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string> fields = Fields(rows[1]);
    ASSERT_GT(fields.size(), WallsColumn) << rows[1];
    EXPECT_EQ(fields[WallsColumn], c.walls);
  }
}

// Two passes: the mean, then the squares about it.
double StandardErrorOfMean(const std::vector<double>& sample) {
  double sum = 0, squares = 0;
  for (double x : sample) sum += x;
  const double count = static_cast<double>(sample.size()), mean = sum / count;
  for (double x : sample) squares += (x - mean) * (x - mean);
  return std::sqrt(squares / (count - 1) / count);
}

// The summary's means and counts, computed here from the per-path rows.
// Means print as the shortest text that reads back as the same double, so
// they compare exactly; the lengths are summed in quadruple precision, exact
// for 40 lengths of a few magnitudes, and rounded once. The standard errors
// are computed here in two passes, a different order of operations. The first medium ends paths on all six
// walls in six different counts; with L = 20000 a photon that meets no sphere
// within 10000 ends on no wall.
TEST(BatchOutput, SummaryAgreesWithTotalsOfThePerPathRows) {
  const char* const runs[] = {
      "--paths 40 --scatterers 250 --lx 30 --ly 70 --l 50",
      "--paths 40 --scatterers 250 --lx 30 --ly 70 --l 20000",
  };
  const std::array<std::pair<const char*, const char*>, 6> walls = {{
      {"output", "ended on output surface (z = L)"},
      {"incident", "ended on incident surface (z = 0)"},
      {"x0", "ended on wall x = 0"},
      {"xL", "ended on wall x = Lx"},
      {"y0", "ended on wall y = 0"},
      {"yL", "ended on wall y = Ly"},
  }};
  for (const char* arguments : runs) {
    SCOPED_TRACE(arguments);
    const std::string perPath = Scratch("paths.csv");
    const BatchRun run = RunBatch(std::string(arguments) + " --per-path " + perPath);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> rows = Lines(Slurp(perPath));
    ASSERT_EQ(rows.size(), 41u);
    __extension__ __float128 totalLength = 0;
    std::vector<double> lengths, flights;
    std::int64_t totalScatterings = 0, onNoWall = 0;
    std::map<std::string, std::int64_t> onWall;
    for (std::size_t row = 1; row < rows.size(); ++row) {
      const std::vector<std::string> fields = Fields(rows[row]);
      ASSERT_GT(fields.size(), WallsColumn) << rows[row];
      EXPECT_EQ(std::stoll(fields[0]), static_cast<long long>(row - 1));
      lengths.push_back(std::strtod(fields[1].c_str(), nullptr));
      totalLength += lengths.back();
      totalScatterings += std::stoll(fields[2]);
      flights.push_back(static_cast<double>(std::stoll(fields[2]) + 1));
      if (fields[WallsColumn].empty()) ++onNoWall;
      std::istringstream names(fields[WallsColumn]);
      for (std::string name; std::getline(names, name, '+');) ++onWall[name];
    }

    std::map<std::string, std::string> summary;
    for (const std::string& line : Lines(run.out)) {
      const std::size_t colon = line.rfind(": ");
      if (colon != std::string::npos) summary[line.substr(0, colon)] = line.substr(colon + 2);
    }
    const double paths = 40, scatterings = static_cast<double>(totalScatterings);
    const auto length = static_cast<double>(totalLength);
    EXPECT_EQ(summary["paths"], "40");
    EXPECT_EQ(std::strtod(summary["mean path length"].c_str(), nullptr), length / paths);
    EXPECT_EQ(std::strtod(summary["mean scatterings"].c_str(), nullptr), scatterings / paths);
    EXPECT_EQ(std::strtod(summary["mean free path"].c_str(), nullptr), length / (scatterings + paths));
    const double freePath = length / (scatterings + paths);
    std::vector<double> residuals;
    for (std::size_t i = 0; i < lengths.size(); ++i) residuals.push_back(lengths[i] - freePath * flights[i]);
    const double meanFlights = (scatterings + paths) / paths;
    const std::pair<const char*, double> errors[] = {
        {"standard error of mean path length", StandardErrorOfMean(lengths)},
        {"standard error of mean scatterings", StandardErrorOfMean(flights)},
        {"standard error of mean free path", StandardErrorOfMean(residuals) / meanFlights},
    };
    for (const auto& [line, expected] : errors) {
      EXPECT_NEAR(std::strtod(summary[line].c_str(), nullptr), expected, 1e-12 * expected) << line;
    }
    for (const auto& [name, line] : walls) {
      EXPECT_EQ(summary[line], std::to_string(onWall[name])) << name;
      onWall.erase(name);
    }
    EXPECT_TRUE(onWall.empty()) << "an unknown wall name: " << onWall.begin()->first;
    EXPECT_EQ(summary["ended on no wall"], std::to_string(onNoWall));
  }
}

}  // namespace
}  // namespace photonsim
