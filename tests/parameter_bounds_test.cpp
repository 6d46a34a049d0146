// The sizes and directions at which a step could overflow are refused as the
// parameters are read; at the bounds themselves every path ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

Parameters Defaults() {
  return {.scatterers = 4000, .radius = 2.5, .cavity = {100, 100, 100}, .direction = {0, 0, 1}, .pathLimit = 0};
}

// Traces a few paths: every one must end without an arithmetic fault.
void ExpectPathsEnd(const Parameters& parameters) {
  RunOptions run;
  run.count = 20;
  run.threads = 2;
  RunSummary summary;
  EXPECT_NO_THROW(RunPaths(parameters, run, summary, [](const PathRecord&) { return true; }));
  EXPECT_EQ(summary.paths, 20);
}

struct BoundCase {
  const char* name;
  void (*set)(Parameters&, double);
  ParameterField field;
  double bound;   // the last value taken
  double beyond;  // the first refused
};

void PrintTo(const BoundCase& bound, std::ostream* out) { *out << bound.name; }

class ParameterBound : public testing::TestWithParam<BoundCase> {};

TEST_P(ParameterBound, IsTakenAtTheBoundAndRefusedJustBeyondIt) {
  const BoundCase& bound = GetParam();
  Parameters parameters = Defaults();
  bound.set(parameters, bound.bound);
  EXPECT_FALSE(FindMeaninglessValue(parameters));
  ExpectPathsEnd(parameters);
  bound.set(parameters, bound.beyond);
  const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->field, bound.field);
  EXPECT_NE(fault->reason.find("so that no step can overflow"), std::string::npos) << fault->reason;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ParameterBound,
    testing::Values(
        BoundCase{"lx", [](Parameters& p, double v) { p.cavity.lx = v; }, ParameterField::Lx, MaxLength,
                  std::nextafter(MaxLength, Infinity)},
        BoundCase{"ly", [](Parameters& p, double v) { p.cavity.ly = v; }, ParameterField::Ly, MaxLength,
                  std::nextafter(MaxLength, Infinity)},
        BoundCase{"l", [](Parameters& p, double v) { p.cavity.l = v; }, ParameterField::L, MaxLength,
                  std::nextafter(MaxLength, Infinity)},
        BoundCase{"radius", [](Parameters& p, double v) { p.radius = v; }, ParameterField::Radius, MaxLength,
                  std::nextafter(MaxLength, Infinity)},
        BoundCase{"largest component", [](Parameters& p, double v) { p.direction.x = v; },
                  ParameterField::Direction, MaxDirectionComponent, std::nextafter(MaxDirectionComponent, Infinity)},
        BoundCase{"negative component", [](Parameters& p, double v) { p.direction.y = v; },
                  ParameterField::Direction, -MaxDirectionComponent,
                  std::nextafter(-MaxDirectionComponent, -Infinity)},
        BoundCase{"smallest component", [](Parameters& p, double v) { p.direction.x = v; },
                  ParameterField::Direction, MinDirectionComponent, std::nextafter(MinDirectionComponent, 0.0)}));

// The worst of every bound at once: the largest box and spheres, long
// directions (the grid's search up to 1e20, every sphere tested beyond), and
// a component so small that a wall's distance is its largest.
TEST(ParameterBounds, TakeEveryBoundAtOnceWithoutAFault) {
  Parameters parameters = Defaults();
  parameters.cavity = {MaxLength, MaxLength, MaxLength};
  parameters.radius = MaxLength / 4;
  parameters.scatterers = 50;
  for (const double component : {MaxDirectionComponent, 1e20, 1e30}) {
    parameters.direction = {component, -component, component};
    ASSERT_FALSE(FindMeaninglessValue(parameters));
    ExpectPathsEnd(parameters);
  }
  parameters.direction = {MinDirectionComponent, 0, 1};
  ASSERT_FALSE(FindMeaninglessValue(parameters));
  ExpectPathsEnd(parameters);
}

// Values that were refused before the bound keep their words.
TEST(ParameterBounds, KeepTheWordsOfValuesThatDescribeNoMedium) {
  Parameters parameters = Defaults();
  parameters.cavity.ly = 0;
  EXPECT_EQ(FindMeaninglessValue(parameters)->reason, "a cavity size must be finite and greater than 0");
  parameters = Defaults();
  parameters.direction = {0, 0, 0};
  EXPECT_EQ(FindMeaninglessValue(parameters)->reason,
            "the direction's squared length must be finite and greater than 0");
  parameters.direction = {0, 0, 0.0};
  parameters.direction.z = -Infinity;
  EXPECT_EQ(FindMeaninglessValue(parameters)->field, ParameterField::Direction);
}

// Each coefficient alone out of [0, 1] is refused, named as its own; at 0
// and 1 and between, taken. The other coefficient stays at a value taken.
TEST(ParameterBounds, RefuseEachReflectionCoefficientOutsideZeroToOne) {
  const double Nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    ParameterField field;
    double Cavity::*coefficient;
  } coefficients[] = {{ParameterField::WallReflection, &Cavity::wallReflection},
                      {ParameterField::OutputReflection, &Cavity::outputReflection}};
  const double refused[] = {
      -0.25, -std::numeric_limits<double>::denorm_min(), std::nextafter(1.0, 2.0), 1.5, Infinity, -Infinity, Nan};
  const double taken[] = {0.0, -0.0, 0.25, 1.0};
  for (const auto& [field, coefficient] : coefficients) {
    for (const double value : refused) {
      SCOPED_TRACE(std::string(field == ParameterField::WallReflection ? "wall " : "output ") +
                   testing::PrintToString(value));
      Parameters parameters = Defaults();
      parameters.cavity.wallReflection = 0.5;
      parameters.cavity.outputReflection = 0.5;
      parameters.cavity.*coefficient = value;
      const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters);
      ASSERT_TRUE(fault);
      EXPECT_EQ(fault->field, field);
      EXPECT_EQ(fault->reason, "a reflection coefficient must be from 0 to 1");
      EXPECT_EQ(FaultOfValue(field, value), "a reflection coefficient must be from 0 to 1");
    }
    for (const double value : taken) {
      Parameters parameters = Defaults();
      parameters.cavity.*coefficient = value;
      EXPECT_FALSE(FindMeaninglessValue(parameters)) << value;
      EXPECT_FALSE(FaultOfValue(field, value)) << value;
    }
  }
}

}  // namespace
}  // namespace photonsim
