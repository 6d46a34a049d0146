/*
 * Binds photonsim.trace and photonsim.medium, both reading their keywords through ReadArguments as
 * a one-path run of path `path`. trace replays that path with an observer that keeps every step's
 * end point and sphere, then returns them with the path's record from PathArrays as a Result.
 * medium places the same path's medium and returns its sphere centres. PointArray turns positions
 * into the N x 3 arrays both return. DefineTrace joins each help text from shared pieces and
 * registers both functions with the same medium keywords.
 */
#include "python/trace_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "python/arguments.h"
#include "python/named_faults.h"
#include "python/path_arrays.h"
#include "python/result.h"
#include "simulation/medium/medium.h"
#include "simulation/medium/scatterer_grid.h"
#include "simulation/path/photon_step.h"
#include "simulation/path/source.h"

namespace photonsim::python {
namespace {

// A path caught among overlapping spheres never ends: Ctrl-C still reaches it.
constexpr std::size_t StepsBetweenSignalChecks = 4096;

// The steps of one path: every position the photon takes, and the sphere of each step.
struct Steps {
  // The entry position comes first, then one point per step, so it always holds one more element
  // than spheres.
  std::vector<Vec3> points;
  std::vector<std::int64_t> spheres;  // -1 for the final step, to the wall
  // What the tracer returns for the path, written out later as run()'s row.
  PathRecord record;
};

// Places the medium of the path options.first names, using the same media object the run uses.
Medium PlacedMedium(const RunSetUp& setUp) {
  const Parameters& parameters = setUp.parameters;
  Medium medium;
  setUp.options.media.Place(medium, parameters, setUp.options.first);
  return medium;
}

// PathTracer::Trace's path, keeping every step.
Steps TraceSteps(const RunSetUp& setUp) {
  const RunOptions& options = setUp.options;
  PathTracer tracer(setUp.parameters, options.search, options.media, options.maxScatterings);
  Steps steps;
  // The observer reports only the end point of each step, so the entry position is computed
  // separately from the path's entry draws.
  const EntryDraws draws = options.media.Entry(setUp.parameters, options.first);
  steps.points.push_back(EnteringPhoton(setUp.parameters, draws).position);
  const StepObserver keep = [&steps](const StepResult& step) {
    steps.points.push_back(step.point);
    steps.spheres.push_back(step.scatterer);
    // Checking every 4096 steps (after steps 4096, 8192, and so on) keeps the cost low. The GIL is
    // held here, so PyErr_CheckSignals can run; a pending KeyboardInterrupt leaves Trace as
    // error_already_set.
    if (steps.spheres.size() % StepsBetweenSignalChecks == 0 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
  };
  try {
    steps.record = tracer.Trace(options.first, nullptr, keep);
  } catch (const SimulationError& error) {
    // Engine faults become PathError with the path's number, as run() reports them.
    throw PathError(options.first, error);
  }
  return steps;
}

py::array_t<double> PointArray(const std::vector<Vec3>& points) {
  // Shape (points.size(), 3); an empty vector gives a 0 x 3 array. Unchecked access is fine
  // because i stays below shape(0).
  py::array_t<double> array({static_cast<py::ssize_t>(points.size()), py::ssize_t{3}});
  auto at = array.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < at.shape(0); ++i) {
    const Vec3& p = points[static_cast<std::size_t>(i)];
    at(i, 0) = p.x;
    at(i, 1) = p.y;
    at(i, 2) = p.z;
  }
  return array;
}

Result Trace(std::int64_t path, std::int64_t scatterers, double radius, const Triple& cavity, const Triple& direction,
             const std::string& generator, std::optional<std::uint64_t> seed, double wallReflection,
             double outputReflection, const std::string& source, const std::optional<Entry>& entry, double beamRadius,
             double absorption, double sphereReflectivity, const std::string& search, std::int64_t maxScatterings) {
  // The arguments are checked as run() checks them, so trace() refuses the same values with the
  // same errors.
  const RunSetUp setUp = ReadArguments({scatterers, radius, cavity, direction, generator, seed, wallReflection,
                                        outputReflection, source, entry.value_or(Entry{}), beamRadius, absorption,
                                        sphereReflectivity},
                                       {path, 1, 1, search, maxScatterings, "path", std::nullopt});
  const Steps steps = TraceSteps(setUp);
  // A one-row PathArrays gives the record the same fields and conversions as a row of run()'s
  // arrays.
  PathArrays row(1);
  row.Write(steps.record);
  Result record;
  row.AddRowTo(record, 0);
  Result result;
  result.Set("points", PointArray(steps.points));
  // Built from a pointer and a size, the array copies the data, so it outlives steps.
  result.Set("spheres",
             py::array_t<std::int64_t>(static_cast<py::ssize_t>(steps.spheres.size()), steps.spheres.data()));
  result.Set("record", py::cast(std::move(record)));
  return result;
}

py::array_t<double> MediumCentres(std::int64_t path, std::int64_t scatterers, double radius, const Triple& cavity,
                                  const Triple& direction, const std::string& generator,
                                  std::optional<std::uint64_t> seed, double wallReflection,
                                  double outputReflection, const std::string& source,
                                  const std::optional<Entry>& entry, double beamRadius, double absorption,
                                  double sphereReflectivity) {
  // search and max_scatterings are not keywords of medium(), so fixed values fill their places.
  const RunSetUp setUp = ReadArguments({scatterers, radius, cavity, direction, generator, seed, wallReflection,
                                        outputReflection, source, entry.value_or(Entry{}), beamRadius, absorption,
                                        sphereReflectivity},
                                       {path, 1, 1, "grid", DefaultMaxScatterings, "path", std::nullopt});
  // Only a lazy count passes the eager cap; listed whole, a medium is held to it.
  if (setUp.parameters.scatterers > MaxScatterers) {
    throw py::value_error("scatterers=" + std::to_string(scatterers) + ": medium() lists at most " +
                          std::to_string(MaxScatterers) + " centres; a lazy medium of more is drawn only near the "
                          "photon, in trace() and run()");
  }
  // The limit is checked first, so a lazy medium above MaxScatterers is refused before any sphere
  // is placed.
  const Medium medium = PlacedMedium(setUp);
  std::vector<Vec3> centres;
  // medium.scatterers is the placed count; it sets both the reservation and the loop bound.
  centres.reserve(static_cast<std::size_t>(medium.scatterers));
  for (std::size_t i = 0; i < static_cast<std::size_t>(medium.scatterers); ++i) {
    centres.push_back({medium.x[i], medium.y[i], medium.z[i]});
  }
  return PointArray(centres);
}

// The help pieces are joined in DefineTrace, with the shared keyword help between them.
constexpr const char* TraceIntro = R"(Traces path `path` step by step and returns every step.

The path is run()'s path of the same number with the same medium, bit for
bit. Arguments:
    path: the path's number, 0 or more.
)";

constexpr const char* TraceSearch = R"(
    search: "grid" or "brute" (not with "lazy"); both give the same path.
)";

constexpr const char* TraceReturns = R"(

Returns a photonsim.Result with fields
    points ((S + 1) x 3 float64): the entry point on z = 0, then the end
        point of each of the S steps; the last is the path's end.
    spheres (S int64): the index into medium()'s centres of the sphere each
        step reflected off; -1 for a step to the walls, and for the one step
        of a photon that enters inside a sphere and leaves off its flat cut.
        With walls that
        reflect nothing a path that reaches a wall has S = scatterings + 1
        steps, and a trapped one S = max_scatterings, all of them
        reflections; wall reflections are steps too, and count towards the
        limit.
    record: the path's row of run(), as a photonsim.Result: path, length,
        scatterings, end, direction, walls (6, in the order of WALLS), bin,
        trapped, transmitted, reflected, lost, cut_off and absorbed.

Every step is kept, 28 bytes or more each: a large max_scatterings in a dense
medium takes that much memory. Raises ValueError, TypeError and
photonsim.PathError as run() does, and KeyboardInterrupt on Ctrl-C.)";

constexpr const char* MediumIntro = R"(The centres of the spheres of path `path`'s medium (N x 3 float64).

Every sphere has the radius given. Arguments:
    path: the path's number, 0 or more.
)";

// A function rather than a constant because MaxScatterers is spliced in as text.
std::string MediumReturns() {
  return R"(

The direction, the entry, the beam and the absorption are not used but
checked, so that the arguments of trace() and run() can be passed on as
they are; the source is used: with "lcg" each path's entry draws follow its
medium, so the media of later paths depend on it. A lazy medium is drawn
whole, every sphere its photon could meet, in the order of its cells; at
most )" + std::to_string(MaxScatterers) + R"( of them. Raises ValueError and TypeError as run() does.)";
}

}  // namespace

void DefineTrace(py::module_& module) {
  // Static, so the c_str() pointers passed as docstrings stay valid for the module's lifetime.
  static const std::string traceHelp =
      std::string(TraceIntro) + MediumKeywordsHelp() + TraceSearch + MaxScatteringsHelp() + TraceReturns;
  static const std::string mediumHelp = std::string(MediumIntro) + MediumKeywordsHelp() + MediumReturns();
  // std::apply unpacks MediumKeywords() so both functions take the same medium keywords after
  // path. Their order must match the parameters of Trace and MediumCentres, since pybind11 pairs
  // the py::arg entries with the parameters by position.
  std::apply(
      [&](auto... mediumKeywords) {
        // search and max_scatterings come last, matching the last two parameters of Trace.
        DefineNamingFaults(module, "trace", &Trace, traceHelp.c_str(), py::arg("path"), py::kw_only(), mediumKeywords...,
                   py::arg("search") = "grid", py::arg("max_scatterings") = DefaultMaxScatterings);
        DefineNamingFaults(module, "medium", &MediumCentres, mediumHelp.c_str(), py::arg("path"), py::kw_only(), mediumKeywords...);
      },
      MediumKeywords());
}

}  // namespace photonsim::python
