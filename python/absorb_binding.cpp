/*
 * Rebuilds a run's Result as a run with absorption would give it, without tracing again.
 * AbsorbResult checks that the Result was traced with absorption off and rebuilds one PathRecord
 * per path row with its exits attached. It rescales each exit's share and the cut-off by the
 * sphere reflections and the carried weight at that length, then recomputes the face totals and
 * the absorbed rest. Every record is written back through PathArrays, ExitArrays and a fresh
 * RunSummary, while bin edges, elapsed time, stop cause and precision targets come from the given
 * Result. DefineAbsorb exposes it to Python.
 */
#include "python/absorb_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "python/arguments.h"
#include "python/exit_arrays.h"
#include "python/named_faults.h"
#include "python/path_arrays.h"
#include "python/result.h"
#include "python/run_summary.h"
#include "simulation/path/photon_step.h"
#include "simulation/run/precision_target.h"
#include "simulation/run/run_summary.h"

namespace photonsim::python {
namespace {

// forcecast converts any numeric array to T and c_style asks for row-major contiguous data, which
// the unchecked views below index directly.
template <typename T>
using Array = py::array_t<T, py::array::c_style | py::array::forcecast>;

template <typename T>
Array<T> Field(const Result& result, const char* name) {
  return result.Item(name).cast<Array<T>>();
}

// ValueError for a Result that is not a run's, or whose paths absorbed.
void CheckTracedWithout(const Result& traced) {
  // A Result lacking either key is refused before any of its fields is read.
  if (!traced.Keys().contains("sphere_reflectivity") || !traced.Keys().contains("exit_bin")) {
    throw py::value_error("result: absorb() takes a Result of photonsim.run() or a point of photonsim.sweep()");
  }
  const Absorption was{traced.Item("absorption").cast<double>(), traced.Item("sphere_reflectivity").cast<double>()};
  if (was.Absorbs()) {
    // The values appear as Python's repr prints them.
    const auto text = [](double value) { return py::repr(py::float_(value)).cast<std::string>(); };
    throw py::value_error("result: its paths were traced with absorption=" + text(was.rate) + ", sphere_reflectivity=" +
                          text(was.sphereReflectivity) + "; absorb() needs paths traced without absorption (0 and 1)");
  }
}

// The records the Result's rows and exits hold, as the tracer gave them.
std::vector<PathRecord> RecordsOf(const Result& traced) {
  const auto path = Field<std::int64_t>(traced, "path").unchecked<1>();
  const auto length = Field<double>(traced, "length").unchecked<1>();
  const auto scatterings = Field<std::int32_t>(traced, "scatterings").unchecked<1>();
  const auto end = Field<double>(traced, "end").unchecked<2>();
  const auto direction = Field<double>(traced, "direction").unchecked<2>();
  const auto walls = Field<bool>(traced, "walls").unchecked<2>();
  const auto bin = Field<std::int32_t>(traced, "bin").unchecked<1>();
  const auto trapped = Field<bool>(traced, "trapped").unchecked<1>();
  const auto transmitted = Field<double>(traced, "transmitted").unchecked<1>();
  const auto reflected = Field<double>(traced, "reflected").unchecked<1>();
  const auto lost = Field<double>(traced, "lost").unchecked<1>();
  const auto cutOff = Field<double>(traced, "cut_off").unchecked<1>();
  const auto exitPath = Field<std::int64_t>(traced, "exit_path").unchecked<1>();
  const auto exitFace = Field<std::int32_t>(traced, "exit_face").unchecked<1>();
  const auto exitPoint = Field<double>(traced, "exit_point").unchecked<2>();
  const auto exitDirection = Field<double>(traced, "exit_direction").unchecked<2>();
  const auto exitLength = Field<double>(traced, "exit_length").unchecked<1>();
  const auto exitShare = Field<double>(traced, "exit_share").unchecked<1>();
  const auto exitScatterings = Field<std::int32_t>(traced, "exit_scatterings").unchecked<1>();
  const auto exitBin = Field<std::int32_t>(traced, "exit_bin").unchecked<1>();
  // One record per row of path; every other row field is read at the same index.
  std::vector<PathRecord> records(static_cast<std::size_t>(path.shape(0)));
  py::ssize_t exit = 0;
  for (py::ssize_t row = 0; row < path.shape(0); ++row) {
    PathRecord& record = records[static_cast<std::size_t>(row)];
    record.path = path(row);
    record.length = length(row);
    record.scatterings = scatterings(row);
    record.end = {end(row, 0), end(row, 1), end(row, 2)};
    record.direction = {direction(row, 0), direction(row, 1), direction(row, 2)};
    record.marks = {walls(row, 0), walls(row, 1), walls(row, 2), walls(row, 3), walls(row, 4), walls(row, 5)};
    record.histogramBin = bin(row);
    // Only Trapped and Wall are rebuilt: a row that is not trapped is taken as a wall end.
    record.outcome = trapped(row) ? PathOutcome::Trapped : PathOutcome::Wall;
    record.transmitted = transmitted(row);
    record.reflected = reflected(row);
    record.lost = lost(row);
    record.cutOff = cutOff(row);
    // The exits follow the rows in path order.
    for (; exit < exitPath.shape(0) && exitPath(exit) == record.path; ++exit) {
      record.exits.push_back({static_cast<Face>(exitFace(exit)),
                              {exitPoint(exit, 0), exitPoint(exit, 1), exitPoint(exit, 2)},
                              {exitDirection(exit, 0), exitDirection(exit, 1), exitDirection(exit, 2)},
                              exitLength(exit),
                              exitShare(exit),
                              exitBin(exit),
                              exitScatterings(exit)});
    }
  }
  return records;
}

// The weight a photon keeps after `scatterings` reflections off spheres, one
// product a reflection as the tracer takes it, from `kept` after `done`.
double AfterReflections(double reflectivity, std::int32_t scatterings, double kept, std::int32_t done) {
  // Multiplies once per reflection instead of calling pow, so rounding follows the product step by
  // step: with RHO 0.9, kept 1 and done 0, three scatterings give 0.9, 0.81 and then 0.729.
  // Resuming at done 2 from 0.81 takes one more step to 0.729. No step runs when scatterings is at
  // most done.
  for (; done < scatterings; ++done) kept = kept * reflectivity;
  return kept;
}

// What a share at `length` keeps, `reflected` of it left by the spheres:
// the engine's carried weight of such a photon there.
double Kept(const Absorption& absorption, double reflected, double length) {
  // Only weight and length are set; everything else is a default Photon, and the result is
  // CarriedWeight's for that photon.
  Photon photon;
  photon.weight = reflected;
  photon.length = length;
  return CarriedWeight(photon, absorption);
}

// The record a run with `absorption` gives of the same path, when no
// reflection leaves it less than the cut-off any sooner.
void Absorb(PathRecord& record, const Absorption& absorption) {
  // reflected holds the product so far and done counts the reflections already in it, so each exit
  // continues from the previous exit's count rather than starting again.
  const double rho = absorption.sphereReflectivity;
  double reflected = 1.0;
  std::int32_t done = 0;
  // Each face's share added up in path order, as the photon gathers it.
  record.transmitted = record.reflected = record.lost = 0.0;
  for (PathExit& exit : record.exits) {
    reflected = AfterReflections(rho, exit.scatterings, reflected, done);
    done = exit.scatterings;
    // The share is rescaled in place, so ExitArrays later writes the new value.
    exit.share = exit.share * Kept(absorption, reflected, exit.length);
    // Output adds to transmitted, Incident to reflected, and any other face to lost.
    double& face = exit.face == Face::Output     ? record.transmitted
                   : exit.face == Face::Incident ? record.reflected
                                                 : record.lost;
    face += exit.share;
  }
  // The cut-off rest takes every reflection up to the path's end, continuing from the last exit.
  const double atEnd = AfterReflections(rho, record.scatterings, reflected, done);
  record.cutOff = record.cutOff * Kept(absorption, atEnd, record.length);
  // As the tracer takes it: without absorption the remainder would be rounding.
  record.absorbed = 0.0;
  if (absorption.Absorbs()) {
    // The parentheses set the order of the sums, and the rest is clamped at 0: with 0.5, 0.2, 0.1
    // and cutOff 0.05, absorbed is 0.15.
    record.absorbed = std::fmax(1.0 - (((record.transmitted + record.reflected) + record.lost) + record.cutOff), 0.0);
  }
}

std::vector<PrecisionTarget> TargetsOf(const Result& summary) {
  std::vector<PrecisionTarget> targets;
  // Each target is parsed again from its text, so the new summary works out errors for the same
  // targets.
  for (const py::handle entry : summary.Item("precision_targets")) {
    targets.push_back(ParsePrecisionTarget(entry.cast<const Result&>().Item("target").cast<std::string>()));
  }
  return targets;
}

Result AbsorbResult(const Result& traced, double absorption, double sphereReflectivity) {
  // The arguments are read first, so a value run() refuses raises before the Result is looked at.
  const Absorption applied = ReadAbsorption(absorption, sphereReflectivity);
  CheckTracedWithout(traced);
  std::vector<PathRecord> records = RecordsOf(traced);
  const auto count = static_cast<std::int64_t>(records.size());
  PathArrays arrays(count);
  ExitArrays exits(count);
  RunSummary summary;
  for (PathRecord& record : records) {
    // Absorb runs before the writes, so arrays, exits and summary all see the rescaled weights.
    Absorb(record, applied);
    arrays.Write(record);
    exits.Write(record);
    summary.Count(record);
  }
  Result result;
  arrays.AddTo(result);
  exits.AddTo(result);
  AddFaceHistogramsTo(result, summary);
  result.Set("bin_edges", traced.Item("bin_edges").attr("copy")());  // the run's own array stays its own
  const Result& figures = traced.Item("summary").cast<const Result&>();
  // Elapsed time and the stop cause are the traced run's, carried over unchanged.
  result.Set("summary", py::cast(SummaryOf(summary, figures.Item("elapsed_seconds").cast<double>(), TargetsOf(figures),
                                           figures.Item("stopped_by").cast<std::string>())));
  AddAbsorptionTo(result, applied);
  return result;
}

constexpr const char* AbsorbHelp = R"(The Result a run with absorption would give, from a run without it.

Arguments:
    result: a Result of photonsim.run() (or a point of photonsim.sweep())
        whose paths were traced with absorption=0 and sphere_reflectivity=1.
    absorption, sphere_reflectivity: as run() takes them, MU_A and RHO.

Absorption draws no random number, so the paths are the same; each exit
keeps its share times RHO^k exp(-MU_A length), k the reflections off spheres
before it and length the path's length there (exit_scatterings and
exit_length), the weights multiplied as the tracer multiplies them. Returns
a Result of the same fields: the exits' shares, the paths' transmitted,
reflected, lost, cut_off and absorbed shares, the histograms (each exit in
the bin the run counted it in, exit_bin, summed exactly), and the summary's
means of the shares with their errors and its precision targets' errors;
every other field is the run's. It equals the run traced with these values
to rounding, unless that run ends a path sooner, where a reflection leaves
the photon less than 1e-6 of its weight: there the traced run keeps that
rest as cut off, and absorb() the exits that followed.

Raises ValueError for a Result not of run(), one traced with absorption,
and a value run() refuses.)";

}  // namespace

void DefineAbsorb(py::module_& module) {
  // The defaults, 0 and 1, are the no-absorption values that CheckTracedWithout demands of the
  // traced run.
  DefineNamingFaults(module, "absorb", &AbsorbResult, AbsorbHelp, py::arg("result"), py::arg("absorption") = 0.0,
             py::arg("sphere_reflectivity") = 1.0);
}

}  // namespace photonsim::python
