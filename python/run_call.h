#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "python/arguments.h"
#include "simulation/files/run_file.h"

namespace photonsim::python {

namespace py = pybind11;

// run's keywords after paths but hdf5, which a sweep's points take too.
// Those a config file may give default to None, so that a value the caller
// gives is told from one left out.
inline auto TracingKeywords() {
  return std::make_tuple(py::arg("config") = py::none(), py::arg("scatterers") = py::none(),
                         py::arg("radius") = py::none(), py::arg("cavity") = py::none(),
                         py::arg("direction") = py::none(), py::arg("generator") = py::none(),
                         py::arg("seed") = py::none(), py::arg("wall_reflection") = py::none(),
                         py::arg("output_reflection") = py::none(), py::arg("source") = py::none(),
                         py::arg("entry") = py::none(), py::arg("beam_radius") = py::none(),
                         py::arg("absorption") = py::none(), py::arg("sphere_reflectivity") = py::none(),
                         py::arg("threads") = py::none(),
                         py::arg("search") = "grid", py::arg("first_path") = py::none(),
                         py::arg("max_scatterings") = py::none(), py::arg("progress") = false,
                         py::arg("until") = py::none());
}

// run's keywords after paths.
inline auto RunKeywords() { return std::tuple_cat(TracingKeywords(), std::make_tuple(py::arg("hdf5") = py::none())); }

// One call of run, as its arguments came.
struct RunCall {
  GivenArguments given;
  std::optional<std::filesystem::path> config;
  std::optional<int> threads;  // none: all cores
  std::string search;
  bool progress = false;
  std::optional<std::filesystem::path> hdf5;
};

// The call's arguments, the config file's where the call leaves one out and
// the defaults for the rest, checked as ReadArguments checks them. Raises
// TypeError when neither the call nor the config gives paths. With the GIL.
RunSetUp ReadCall(const RunCall& call);

// "photonsim.run(50000, threads=2, until=['length:0.5%'])": the call as
// Python text, with the keywords given and those that differ from their
// defaults. With the GIL.
std::string CallText(const RunCall& call);

// The parameters, the generator and seed, the module's version and the call:
// what a run file says of how to make it again, by the batch runner's names.
std::vector<Attribute> RunDescription(const RunCall& call, const RunSetUp& setUp);

}  // namespace photonsim::python
