#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/config/parameter_list.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {

// Most points one sweep runs.
inline constexpr std::int64_t MostSweepPoints = 10000;

// Whether a sweep may vary `parameter`: a number of the set-up page.
bool IsSweepable(const ParameterInfo& parameter);
// Their keys in the list's order: "scatterers, radius, lx, ...".
std::string SweepableNames();

// One parameter and the values a sweep gives it, each with its text as the
// parameter's option takes it, so that a point is the run given that text.
struct Sweep {
  const ParameterInfo* parameter = nullptr;
  std::vector<double> values;
  std::vector<std::string> texts;
};

// "l=50,100,200", "l=25:800:6" or "l=25:800:6:log"; throws SimulationError
// saying what is wrong with `text`, or of an integer a double would round
// (past 2^53) for an Integer parameter. The values are not checked against
// the parameter's range: a point's run refuses them with its value named.
Sweep ParseSweep(std::string_view text);

// COUNT values from FROM to TO, FROM and TO themselves at the ends:
// FROM + i (TO - FROM) / (COUNT - 1), or geometrically
// FROM (TO / FROM)^(i / (COUNT - 1)); FROM alone for a count of 1.
std::vector<double> RangeValues(double from, double to, std::int64_t count, bool geometric);

// The value a range gives `parameter`: an Integer one's rounded to the
// nearest whole number (halves away from 0), any other's as it is.
double RangeValueFor(const ParameterInfo& parameter, double value);

// The value's text for `parameter`: a whole value of an Integer one as an
// integer, else the shortest text that reads back to the same double.
std::string SweepValueText(const ParameterInfo& parameter, double value);

// The number of spheres that keeps the density of `given` in the box of
// `point`: N V_point / V, rounded to the nearest whole number (halves away
// from 0), V = Lx Ly L. Not checked against the largest count.
double DensityHeldCount(const Parameters& given, const Parameters& point);

// Whether holding the density means anything while `parameter` varies:
// only a size of the box changes its volume.
bool ChangesVolume(const ParameterInfo& parameter);

}  // namespace photonsim
