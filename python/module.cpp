// photonsim: the engine's runs, paths and media as NumPy arrays.
#include <pybind11/pybind11.h>

#include "python/absorb_binding.h"
#include "python/exit_arrays.h"
#include "python/path_arrays.h"
#include "python/path_error.h"
#include "python/result.h"
#include "python/run_binding.h"
#include "python/sweep_binding.h"
#include "python/trace_binding.h"
#include "simulation/files/version.h"
#include "simulation/path/flight_histogram.h"

namespace py = pybind11;

PYBIND11_MODULE(photonsim, module) {
  module.doc() =
      "Monte Carlo ray tracing of a photon among random spheres in a box, as photonsim's batch runner traces "
      "it: run() traces many paths, sweep() one run a value of a parameter, trace() one path step by step, medium() gives one path's spheres, absorb() applies absorption to a run traced without it. "
      "WALLS names the walls in the order of the walls columns, FACES the faces of exit_face; NO_BIN (-1) is the bin of a path no "
      "histogram bin counted.";
  // Result and PathError are registered before the functions, so pybind11 can name those types in
  // the functions' signatures as they are defined.
  photonsim::python::DefineResult(module);
  photonsim::python::DefinePathError(module);
  photonsim::python::DefineRun(module);
  photonsim::python::DefineSweep(module);
  photonsim::python::DefineTrace(module);
  photonsim::python::DefineAbsorb(module);
  // WALLS and FACES are tuples copied from the name tables, so an index into them matches a walls
  // column or an exit_face value. FACES ends with 'none', at index 6.
  py::tuple walls(std::size(photonsim::python::WallNames));
  for (std::size_t i = 0; i < walls.size(); ++i) walls[i] = photonsim::python::WallNames[i];
  module.attr("WALLS") = walls;
  py::tuple faces(std::size(photonsim::python::FaceNames));
  for (std::size_t i = 0; i < faces.size(); ++i) faces[i] = photonsim::python::FaceNames[i];
  module.attr("FACES") = faces;
  // The engine's NoBin constant, which exit_bin holds for an exit that no histogram bin counted.
  module.attr("NO_BIN") = photonsim::NoBin;
  module.attr("__version__") = std::string(photonsim::ProgramVersion());
}
