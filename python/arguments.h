#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim::python {

namespace py = pybind11;
using Triple = std::array<double, 3>;
// run(until=...): one target's text, or several that must all hold.
using UntilArgument = std::optional<std::variant<std::string, std::vector<std::string>>>;
// entry=(x, y): the entry point on z = 0, either None for the face's centre
// along its axis, as --entry X,Y with a coordinate left empty.
using Entry = std::array<std::optional<double>, 2>;

// The medium as the keyword arguments give it, with their defaults.
struct MediumArguments {
  std::int64_t scatterers = 4000;
  double radius = 2.5;
  Triple cavity{100, 100, 100};
  Triple direction{0, 0, 1};
  std::string generator = "lcg";
  std::optional<std::uint64_t> seed;  // Philox's key; none: 0
  double wallReflection = 0.0;
  double outputReflection = 0.0;
  std::string source = "pencil";
  Entry entry;
  double beamRadius = 0.0;
  double absorption = 0.0;
  double sphereReflectivity = 1.0;
};

// Which paths, and how they are traced.
struct PathArguments {
  std::int64_t first = 0;
  std::int64_t count = 1;
  std::optional<int> threads = 1;  // none: all cores
  std::string search = "grid";
  std::int64_t maxScatterings = DefaultMaxScatterings;  // wide, so that any value out of range is named
  const char* firstName = "first_path";                 // the keyword `first` came from, for messages
  UntilArgument until;
};

// run's keywords as the caller gave them, or as a config file gives them:
// none for each left out, which the defaults then fill.
struct GivenArguments {
  std::optional<std::int64_t> scatterers;
  std::optional<double> radius;
  std::optional<Triple> cavity;
  std::optional<Triple> direction;
  std::optional<std::string> generator;
  std::optional<std::uint64_t> seed;
  std::optional<double> wallReflection;
  std::optional<double> outputReflection;
  std::optional<std::string> source;
  std::optional<Entry> entry;
  std::optional<double> beamRadius;
  std::optional<double> absorption;
  std::optional<double> sphereReflectivity;
  std::optional<std::int64_t> paths;
  std::optional<std::int64_t> firstPath;
  std::optional<std::int64_t> maxScatterings;
  UntilArgument until;
};

// Each of `given`'s values, or `fallback`'s where `given` leaves one out.
GivenArguments Over(const GivenArguments& given, const GivenArguments& fallback);

// The medium `given` describes, its defaults where it leaves a value out.
MediumArguments MediumOf(const GivenArguments& given);

struct RunSetUp {
  Parameters parameters;
  RunOptions options;
};

// The one place keyword arguments become the engine's values, checked as the
// batch runner checks its options. A value that describes no medium, or a
// precision target the engine cannot read, raises ValueError naming the
// argument, its value and the engine's reason. Called with the GIL.
RunSetUp ReadArguments(const MediumArguments& medium, const PathArguments& paths);

// absorption= and sphere_reflectivity= checked as ReadArguments checks them.
Absorption ReadAbsorption(double absorption, double sphereReflectivity);

// The medium's keywords with their defaults, in the order every function
// takes them after its own leading arguments.
inline auto MediumKeywords() {
  const MediumArguments defaults;
  const auto tuple = [](const Triple& t) { return py::make_tuple(t[0], t[1], t[2]); };
  return std::make_tuple(py::arg("scatterers") = defaults.scatterers, py::arg("radius") = defaults.radius,
                         py::arg("cavity") = tuple(defaults.cavity), py::arg("direction") = tuple(defaults.direction),
                         py::arg("generator") = defaults.generator, py::arg("seed") = py::none(),
                         py::arg("wall_reflection") = defaults.wallReflection,
                         py::arg("output_reflection") = defaults.outputReflection,
                         py::arg("source") = defaults.source, py::arg("entry") = py::none(),
                         py::arg("beam_radius") = defaults.beamRadius, py::arg("absorption") = defaults.absorption,
                         py::arg("sphere_reflectivity") = defaults.sphereReflectivity);
}

// entry= as Python shows it: None, or (x, y) with None for a centre.
py::object EntryObject(const std::optional<Entry>& entry);

// The help text of the medium's keywords, their defaults included.
std::string MediumKeywordsHelp();

// The help text of max_scatterings, which run() and trace() take.
std::string MaxScatteringsHelp();

}  // namespace photonsim::python
