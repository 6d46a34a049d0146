#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "python/arguments.h"
#include "simulation/run_file.h"

namespace photonsim::python {

namespace py = pybind11;

// run's own keywords after the medium's, with their defaults.
inline auto RunKeywords() {
  return std::make_tuple(py::arg("threads") = py::none(), py::arg("search") = "grid", py::arg("first_path") = 0,
                         py::arg("max_scatterings") = DefaultMaxScatterings, py::arg("progress") = false,
                         py::arg("until") = py::none(), py::arg("hdf5") = py::none());
}

// One call of run, as its arguments came.
struct RunCall {
  MediumArguments medium;
  PathArguments paths;
  bool progress = false;
  std::optional<std::filesystem::path> hdf5;
};

// "photonsim.run(50000, threads=2, until=['length:0.5%'])": the call as
// Python text, with the keywords that differ from their defaults. With the GIL.
std::string CallText(const RunCall& call);

// The parameters, the generator and seed, the module's version and the call:
// what a run file says of how to make it again, by the batch runner's names.
std::vector<Attribute> RunDescription(const RunCall& call, const RunSetUp& setUp);

}  // namespace photonsim::python
