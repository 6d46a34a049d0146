#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "simulation/parameters.h"
#include "simulation/run.h"

namespace photonsim::python {

namespace py = pybind11;
using Triple = std::array<double, 3>;
// run(until=...): one target's text, or several that must all hold.
using UntilArgument = std::optional<std::variant<std::string, std::vector<std::string>>>;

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

struct RunSetUp {
  Parameters parameters;
  RunOptions options;
};

// The one place keyword arguments become the engine's values, checked as the
// batch runner checks its options. A value that describes no medium, or a
// precision target the engine cannot read, raises ValueError naming the
// argument, its value and the engine's reason. Called with the GIL.
RunSetUp ReadArguments(const MediumArguments& medium, const PathArguments& paths);

// The medium's keywords with their defaults, in the order every function
// takes them after its own leading arguments.
inline auto MediumKeywords() {
  const MediumArguments defaults;
  const auto tuple = [](const Triple& t) { return py::make_tuple(t[0], t[1], t[2]); };
  return std::make_tuple(py::arg("scatterers") = defaults.scatterers, py::arg("radius") = defaults.radius,
                         py::arg("cavity") = tuple(defaults.cavity), py::arg("direction") = tuple(defaults.direction),
                         py::arg("generator") = defaults.generator, py::arg("seed") = py::none(),
                         py::arg("wall_reflection") = defaults.wallReflection,
                         py::arg("output_reflection") = defaults.outputReflection);
}

// The help text of the medium's keywords.
inline constexpr const char* MediumKeywordsHelp = R"(    scatterers: number of spheres N, from 0 to 1000000.
    radius: sphere radius R, 0 or more.
    cavity: (Lx, Ly, L), the box [0, Lx] x [0, Ly] x [0, L]; z is the
        transport axis. Each size finite and above 0.
    direction: (dx, dy, dz), the photon's initial direction, used as given
        (not normalised); its squared length finite and above 0.
    generator: where the media come from: "lcg", the window's generator
        (path k's medium follows path k - 1's; its period of 2^32 draws
        repeats the media after 2^32 / (3 N) paths), or "philox"
        (Philox4x32-10: path k's medium depends only on the seed and k, and
        never repeats).
    seed: Philox's key, from 0 to 2**64 - 1 (None: 0); only with "philox".
    wall_reflection: the share of the weight the four side walls reflect,
        from 0 to 1; 0 ends a path there.
    output_reflection: the share the output surface z = L reflects, from 0
        to 1. The incident face z = 0 reflects nothing. With both 0 every
        result is what it is without walls that reflect.)";

// The help text of max_scatterings, which run() and trace() take.
inline constexpr const char* MaxScatteringsHelp =
    R"(    max_scatterings: a path that reaches this many scatterings ends there,
        trapped, from 1 to 2147483647. A photon can be caught for ever in a
        pocket the spheres close off, most often among dense spheres (n R^3
        near 0.83 and above, n = N / (Lx Ly L)).)";

}  // namespace photonsim::python
