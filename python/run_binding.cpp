#include "python/run_binding.h"

#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <string>

#include "python/arguments.h"
#include "python/exit_arrays.h"
#include "python/interruptible.h"
#include "python/path_arrays.h"
#include "python/progress.h"
#include "python/result.h"
#include "python/run_summary.h"

namespace photonsim::python {
namespace {

// As the batch runner warns: past the lcg's period the media repeat.
void WarnIfMediaRepeat(const RunSetUp& setUp) {
  const auto pathsDrawn = static_cast<std::uint64_t>(setUp.options.first + setUp.options.count);
  const std::optional<std::string> warning =
      MediaRepeatWarning(setUp.options.media, setUp.parameters.scatterers, pathsDrawn);
  if (warning && PyErr_WarnEx(PyExc_RuntimeWarning, warning->c_str(), 1) != 0) throw py::error_already_set();
}

Result Run(std::int64_t paths, std::int64_t scatterers, double radius, const Triple& cavity, const Triple& direction,
           const std::string& generator, std::optional<std::uint64_t> seed, double wallReflection,
           double outputReflection, std::optional<int> threads,
           const std::string& search, std::int64_t firstPath, std::int64_t maxScatterings, bool progress) {
  const RunSetUp setUp = ReadArguments({scatterers, radius, cavity, direction, generator, seed, wallReflection, outputReflection},
                                       {firstPath, paths, threads, search, maxScatterings});
  WarnIfMediaRepeat(setUp);
  PathArrays arrays(firstPath, paths);
  ExitArrays exits(paths);
  RunSummary summary;
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> done{0};
  RunOptions options = setUp.options;
  options.stop = &stop;
  const PathConsumer store = [&](const PathRecord& record) {
    arrays.Write(record);
    exits.Write(record);
    done.store(record.path - firstPath + 1, std::memory_order_relaxed);
    return true;
  };
  Progress bar(progress, paths);
  const auto start = std::chrono::steady_clock::now();
  RunOutsideInterpreter([&] { RunPaths(setUp.parameters, options, summary, store); }, stop,
                        [&] { bar.Show(done.load(std::memory_order_relaxed)); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bar.Show(done.load());
  bar.Close();

  Result result;
  arrays.AddTo(result);
  exits.AddTo(result);
  AddHistogramTo(result, summary, setUp.parameters.cavity.l);
  result.Set("summary", py::cast(SummaryOf(summary, seconds)));
  return result;
}

std::string RunHelp() {
  return std::string(R"(Traces paths [first_path, first_path + paths) and returns their results.

Path k is the batch runner's path k (photonsim-batch) with the same
generator: with "lcg" its medium is the (k+1)-th the generator draws from a
fresh start, with "philox" the stream (seed, k). Any slice of paths gives the
rows a longer run gives them, and the results are the same bits for any
number of threads and either search.

Arguments:
    paths: the number of paths, 0 or more.
)") + MediumKeywordsHelp +
         R"(
    threads: trace on this many threads, from 1 to 1024; None for all cores.
    search: "grid" (a uniform grid over each medium) or "brute" (every
        sphere tested); both give the same results.
    first_path: the number of the first path, 0 or more.
)" + MaxScatteringsHelp +
         R"(
    progress: show the paths done while the run goes: a tqdm bar when tqdm
        is installed, otherwise a line on stderr.

Returns a photonsim.Result; its fields are read as attributes or by name
(result.length or result["length"]). One row a path, as NumPy arrays:
    path (int64), length (float64), scatterings (int32),
    end (K x 3 float64): where the path ended,
    direction (K x 3 float64): the final direction, after the last reflection,
    walls (K x 6 bool): the walls within 0.01 of the end, in the order of
        photonsim.WALLS: output z=L, incident z=0, x=0, x=Lx, y=0, y=Ly,
    bin (int32): the histogram bin that counted the path, an index into
        histogram, or -1 when no bin counted it (a length of L/20 or less, of
        101 L/20 or more, or exactly on a bin edge),
    trapped (bool): the path reached max_scatterings before any wall. Its
        row holds where it stood, its length and scatterings so far
        (max_scatterings), its direction then, no walls and bin -1,
    transmitted, reflected, lost, cut_off (float64): the shares of the
        photon that left through z = L, through z = 0 and through the side
        walls, and what it still carried when the path ended (below 1e-6
        after a wall reflection, or trapped); they add up to 1.
One row an exit, each share that left through a face, in path order:
    exit_path (int64), exit_face (int32, an index into photonsim.FACES:
        the WALLS, then "none" for a step that reached no wall),
    exit_point and exit_direction (E x 3 float64): where it left and the
        direction it left with, exit_length (float64): the path's length
        there, exit_share (float64).
Over the run:
    histogram (100 float64): histogram[i] adds the shares that left through
        any face after a length longer than bin_edges[i] and shorter than
        bin_edges[i + 1]; with walls that reflect nothing, the number of
        paths. transmitted_histogram, reflected_histogram and
        sides_histogram split it by face: z = L, z = 0, the side walls,
    bin_edges (101 float64): (j + 1) L / 20 for j = 0 ... 100, computed as
        the engine computes its bins' bounds,
    summary: a photonsim.Result with the batch runner's figures: paths,
        trapped (the count of trapped paths), trapped_share (trapped over
        paths; NaN with none), paths_reaching_wall (paths - trapped),
        mean_path_length, mean_scatterings, mean_free_path (total length over
        free flights, scatterings + 1 a path), each with its standard error
        (mean_path_length_standard_error, ...), ended_on_wall (6 counts in
        the order of WALLS), ended_on_no_wall, unbinned (paths no bin
        counted), mean_transmitted_share, mean_reflected_share,
        mean_lost_share and mean_cut_off_share over every path, each with
        its standard error, and elapsed_seconds and paths_per_second of the
        run.
        The means of length, scatterings and free path, their standard
        errors, the wall counts, ended_on_no_wall and unbinned are over the
        paths that reached a wall alone: a standard error is NaN below 2 of
        them, a mean NaN with none.

Warns (RuntimeWarning) when the lcg's media would repeat: past 2^32 draws,
path 2^32 / (3 N) on. Raises ValueError for a value that describes no medium, naming the argument
and its value; TypeError for an argument of the wrong type; photonsim.PathError
when a path fails in the engine's arithmetic; KeyboardInterrupt on Ctrl-C,
which stops the run within a fraction of a second, even inside a path.
The GIL is released while the paths are traced.)";
}

}  // namespace

void DefineRun(py::module_& module) {
  static const std::string help = RunHelp();
  std::apply(
      [&](auto... mediumKeywords) {
        module.def("run", &Run, help.c_str(), py::arg("paths"), py::kw_only(), mediumKeywords...,
                   py::arg("threads") = py::none(), py::arg("search") = "grid", py::arg("first_path") = 0,
                   py::arg("max_scatterings") = DefaultMaxScatterings, py::arg("progress") = false);
      },
      MediumKeywords());
}

}  // namespace photonsim::python
