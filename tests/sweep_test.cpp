// The values of a sweep, the counts that hold a density, and the table's columns.
#include "simulation/config/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/config/parameter_list.h"
#include "simulation/files/sweep_table.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// A sweep text, and the texts its values must print as, in order.
struct ExpectedSweep {
  const char* text;
  std::vector<std::string> texts;
};

TEST(Sweep, GivesEachValueTheTextOfItsShortestRoundTrip) {
  // With 0:1:5 the step is (1 − 0) / 4 = 0.25. With 1:2:3 the range gives 1, 1.5 and 2, and 1.5
  // rounds away from 0 to 2. With -1:0:3, −0.5 rounds to −1. A count of 1 gives FROM alone.
  const ExpectedSweep sweeps[] = {
      {"l=50,1e2,0.1,200.5", {"50", "100", "0.1", "200.5"}},
      {"radius=0:1:5", {"0", "0.25", "0.5", "0.75", "1"}},
      {"lx=7:9:1", {"7"}},
      {"ly=7:9:1:log", {"7"}},
      {"wall_reflection=-0.5:0.5:3", {"-0.5", "0", "0.5"}},
      // Integer parameters: a range rounds to the nearest, halves away from 0.
      {"scatterers=0:10:4", {"0", "3", "7", "10"}},
      {"scatterers=1:2:3", {"1", "2", "2"}},
      {"scatterers=-1:0:3", {"-1", "-1", "0"}},
      {"scatterers=1e3,5", {"1000", "5"}},
      {"scatterers=2.5", {"2.5"}},  // not rounded: the run refuses it
      // Whole numbers up to 2^53, a lazy medium's cap, are held exactly.
      {"scatterers=9007199254740992,9007199254740991", {"9007199254740992", "9007199254740991"}},
      {"scatterers=1:9007199254740992:2", {"1", "9007199254740992"}},
      {"l=9007199254740993", {"9007199254740992"}},  // a real number rounds as any does
  };
  for (const ExpectedSweep& expected : sweeps) {
    const Sweep sweep = ParseSweep(expected.text);
    EXPECT_EQ(sweep.texts, expected.texts) << expected.text;
    ASSERT_EQ(sweep.values.size(), expected.texts.size()) << expected.text;
    for (std::size_t i = 0; i < sweep.values.size(); ++i) {
      // Reading each text back must give the value exactly, so the texts lose nothing.
      EXPECT_EQ(sweep.values[i], std::stod(expected.texts[i])) << expected.text << " value " << i;
    }
  }
}

// Inner values must equal the plain formula bit for bit: from · (to / from)^(i / (count − 1)) when
// geometric, and from + i · (to − from) / (count − 1) otherwise. The ends must be FROM and TO
// exactly.
TEST(Sweep, SpacesARangeEvenlyOrGeometricallyWithItsEndsExact) {
  struct Range {
    double from, to;
    std::int64_t count;
    bool geometric;
  };
  // A geometric range may run through negatives, as −3 to −0.1 does. A linear range may fall, as 5
  // to −5 in 4 gives 5, 5/3, −5/3, −5. Equal ends give a constant.
  const Range ranges[] = {{25, 800, 6, true},    {-3, -0.1, 5, true}, {0.1, 0.7, 7, false},
                          {1e-3, 1e3, 13, true}, {5, -5, 4, false},   {2, 2, 3, true}};
  for (const Range& range : ranges) {
    const std::vector<double> values = RangeValues(range.from, range.to, range.count, range.geometric);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(range.count));
    EXPECT_EQ(values.front(), range.from);
    EXPECT_EQ(values.back(), range.to);
    for (std::int64_t i = 1; i + 1 < range.count; ++i) {
      const double share = static_cast<double>(i) / static_cast<double>(range.count - 1);
      const double expected = range.geometric ? range.from * std::pow(range.to / range.from, share)
                                              : range.from + static_cast<double>(i) * (range.to - range.from) /
                                                                 static_cast<double>(range.count - 1);
      EXPECT_EQ(values[static_cast<std::size_t>(i)], expected) << range.from << ":" << range.to << " value " << i;
    }
  }
  // 25 to 800 in 6 is 25 times a power of two, to a rounding of pow.
  const std::vector<double> doublings = RangeValues(25, 800, 6, true);
  for (std::size_t i = 0; i < doublings.size(); ++i) EXPECT_NEAR(doublings[i], 25 * std::exp2(i), 1e-12 * 800);
  // A count of 1 gives FROM alone, and TO is dropped.
  EXPECT_EQ(RangeValues(3, 9, 1, false), std::vector<double>{3});
}

// Ends whose ratio or difference overflows a double still give the values
// between them: 1e-250 to 1e100 in 3 is 1e-75 in the middle, and so on.
TEST(Sweep, SpacesRangesWhoseEndsLieFarApartWithoutOverflow) {
  // Here to / from = 1e350 overflows, while the geometric middle √(1e−250 · 1e100) = 1e−75 does
  // not.
  const std::vector<double> geometric = RangeValues(1e-250, 1e100, 3, true);
  EXPECT_NEAR(geometric[1] / 1e-75, 1, 1e-12);
  const std::vector<double> subnormal = RangeValues(-1e-320, -1, 3, true);
  EXPECT_NEAR(subnormal[1] / -1e-160, 1, 1e-3);  // 1e-320 itself is subnormal, held to 3 digits
  // to − from = 3e308 exceeds the largest double, but the evenly spaced values between the ends
  // are all finite.
  const std::vector<double> linear = RangeValues(-1.5e308, 1.5e308, 5, false);
  const double expected[] = {-1.5e308, -0.75e308, 0, 0.75e308, 1.5e308};
  for (std::size_t i = 0; i < linear.size(); ++i) EXPECT_NEAR(linear[i], expected[i], 1e-12 * 1.5e308) << i;
}

// Each text must throw a SimulationError whose message contains the given fragment. A text that is
// taken counts as a failure.
TEST(Sweep, RefusesTextsThatGiveNoValuesNamingWhatIsWrong) {
  const std::pair<const char*, const char*> refused[] = {
      {"l", "'l' is not NAME=VALUES"},
      {"size=1,2",
       "'size' is not a parameter a sweep can vary: one of scatterers, radius, lx, ly, l, xd, yd, zd, "
       "wall_reflection, output_reflection"},
      {"paths=1,2", "'paths' is not a parameter a sweep can vary"},
      {"generator=1", "'generator' is not a parameter a sweep can vary"},
      {"l=", "'l=' gives no values"},
      {"l=50,,100", "'' is not a number"},
      {"l=abc", "'abc' is not a number"},
      {"l=inf", "'inf' is not a number"},
      {"l=nan,1", "'nan' is not a number"},
      {"l=50,100,", "'' is not a number"},
      {"l=1:2", "'1:2' is not a range FROM:TO:COUNT or FROM:TO:COUNT:log"},
      {"l=1:2:3:lin", "'1:2:3:lin' is not a range"},
      {"l=1:2:3:log:log", "is not a range"},
      {"l=1:2:0", "'0' is not a count of values from 1 to 10000"},
      {"l=1:2:-3", "'-3' is not a count of values from 1"},
      {"l=1:2:2.5", "'2.5' is not a count"},
      {"l=1:2:10001", "'10001' is not a count"},
      {"l=x:2:3", "'x' is not a number"},
      {"l=-1:2:3:log", "'-1:2:3:log': a geometric range needs FROM and TO of one sign, neither of them 0"},
      {"l=0:2:3:log", "needs FROM and TO of one sign"},
      {"l=2:0:3:log", "needs FROM and TO of one sign"},
      {"l=-0:-2:1:log", "needs FROM and TO of one sign"},
      // An integer a double cannot hold would be swept as its neighbour.
      {"scatterers=5,9007199254740993",
       "'9007199254740993' is not held exactly: a sweep's values are doubles, whole only to 2^53"},
      {"scatterers=1:9007199254740993:3", "'9007199254740993' is not held exactly"},
      {"scatterers=-9223372036854775808", "'-9223372036854775808' is not held exactly"},
  };
  for (const auto& [text, message] : refused) {
    try {
      ParseSweep(text);
      ADD_FAILURE() << text << " was taken";
    } catch (const SimulationError& error) {
      // The match is on a substring, so short fragments check only the part of the message that
      // matters for their case.
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << text << ": " << error.what();
    }
  }
}

// A parameter may be swept exactly when it is an Integer or Real and has a field.
TEST(Sweep, MayVaryEveryNumberOfTheSetUpPageAndNothingElse) {
  for (const ParameterInfo& parameter : ParameterList()) {
    const bool number = parameter.type == ParameterType::Integer || parameter.type == ParameterType::Real;
    EXPECT_EQ(IsSweepable(parameter), number && parameter.field.has_value()) << parameter.key;
  }
  // The list is given in this order, and it is also the one the refusal of 'size' above quotes.
  EXPECT_EQ(SweepableNames(), "scatterers, radius, lx, ly, l, xd, yd, zd, wall_reflection, output_reflection");
}

// All other Parameters fields keep their defaults, and the radius is fixed at 2.5 in each box.
Parameters Box(std::int32_t scatterers, double lx, double ly, double l) {
  Parameters parameters;
  parameters.scatterers = scatterers;
  parameters.radius = 2.5;
  parameters.cavity = {.lx = lx, .ly = ly, .l = l};
  return parameters;
}

TEST(Sweep, HoldsTheDensityWithTheNearestWholeNumberOfSpheres) {
  const Parameters given = Box(4000, 100, 100, 100);
  // N V_point / V, worked out by hand.
  EXPECT_EQ(DensityHeldCount(given, Box(0, 100, 100, 250)), 10000);
  EXPECT_EQ(DensityHeldCount(given, Box(0, 100, 100, 33)), 1320);
  EXPECT_EQ(DensityHeldCount(given, Box(0, 50, 100, 100)), 2000);
  EXPECT_EQ(DensityHeldCount(given, Box(0, 100, 100, 0.01)), 0);                  // 0.4
  EXPECT_EQ(DensityHeldCount(given, Box(0, 100, 100, 0.0125)), 1);                // 0.5, away from 0
  EXPECT_EQ(DensityHeldCount(Box(7, 100, 100, 100), Box(0, 100, 100, 150)), 11);  // 10.5
  EXPECT_EQ(DensityHeldCount(Box(7, 100, 100, 100), Box(0, 100, 100, 130)), 9);   // 9.1
  EXPECT_EQ(DensityHeldCount(Box(3, 10, 10, 10), Box(0, 10, 10, 10)), 3);
  // Only the box's sides change its volume. The count, the radius and the rest do not.
  for (const char* key : {"lx", "ly", "l"}) EXPECT_TRUE(ChangesVolume(*FindParameter(key))) << key;
  for (const char* key : {"scatterers", "radius", "zd", "wall_reflection"}) {
    EXPECT_FALSE(ChangesVolume(*FindParameter(key))) << key;
  }
}

// Returns one row as CSV text, line end included.
std::string CsvOf(const std::vector<SweepCell>& row) {
  std::ostringstream out;
  WriteSweepTableRow(out, row);
  return out.str();
}

TEST(SweepTable, GivesTheDensityFiguresAndEveryMeanWithItsError) {
  std::ostringstream header;
  WriteSweepTableHeader(header);
  EXPECT_EQ(header.str(),
            "value,scatterers,n_r3,dilute_mean_free_path,paths,trapped_share,mean_path_length,"
            "mean_path_length_standard_error,mean_scatterings,mean_scatterings_standard_error,mean_free_path,"
            "mean_free_path_standard_error,mean_transmitted_share,mean_transmitted_share_standard_error,"
            "mean_reflected_share,mean_reflected_share_standard_error,mean_lost_share,"
            "mean_lost_share_standard_error\n");
  // Two paths that left through z = L with lengths 1 and 3, one scattering each.
  RunSummary summary;
  // The lengths 1 and 3 have mean 2 and sample sd √2, so the standard error is √2 / √2 = 1. Each
  // length is counted with 2 flights. Both paths were transmitted, none reflected and none lost.
  summary.paths = 2;
  for (const double length : {1.0, 3.0}) {
    summary.totalLength.Add(length);
    summary.totalSquaredLength.Add(length * length);
    summary.totalLengthTimesFlights.Add(length * 2);
    summary.totalScatterings += 1;
    summary.totalSquaredScatterings.Add(1.0);
    summary.transmitted.Count(1.0);
    summary.reflected.Count(0.0);
    summary.lost.Count(0.0);
  }
  // The first argument is the swept value, written in the first column.
  const std::vector<SweepCell> row = SweepTableRow(100, Box(4000, 100, 100, 100), summary);
  ASSERT_EQ(row.size(), SweepTableColumns().size());
  // n = 4000 / 10^6 = 0.004: n R^3 = 0.0625, 1 / (n pi R^2) = 40 / pi; length 2 +- 1, free path 1 +- 0.5.
  const double dilutePath = 1.0 / (0.004 * std::numbers::pi * (2.5 * 2.5));
  EXPECT_NEAR(dilutePath, 40 / std::numbers::pi, 1e-14);
  // The row reads: n R³ = 0.004 · 15.625 = 0.0625, and 1 / (0.004 · π · 6.25) = 40 / π. Mean
  // scatterings is 1 with an error of 0, since both paths scattered once.
  EXPECT_EQ(CsvOf(row), "100,4000,0.0625," + FormatExact(dilutePath) + ",2,0,2,1,1,0,1,0.5,1,0,0,0,0,0\n");
  // Both a box with no spheres and one whose radius is set to 0 give an n R³ of 0 and an empty
  // cell for the dilute free path. With no paths, the trapped share and every mean with its error
  // are empty cells too.
  for (const Parameters& none : {Box(0, 100, 100, 100), Box(4000, 100, 100, 100)}) {
    Parameters parameters = none;
    if (parameters.scatterers > 0) parameters.radius = 0;
    const std::vector<SweepCell> cells = SweepTableRow(1, parameters, RunSummary());
    EXPECT_EQ(CsvOf(cells), std::string("1,") + std::to_string(parameters.scatterers) + ",0,,0,,,,,,,,,,,,,\n");
  }
}

}  // namespace
}  // namespace photonsim
