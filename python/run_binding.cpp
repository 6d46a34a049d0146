/*
 * Binds photonsim.run. TraceRun warns of repeating media, runs the engine with the GIL released,
 * and builds the Result from what the run collected. Each record goes from RunPaths through
 * Collected::Store into the row arrays, the exit arrays, an optional HDF5 file and the targets'
 * error text. Meanwhile the waiting thread polls the done count and redraws the progress. A run
 * that raises still finishes its file, as stopped or failed, before the exception goes on. A run
 * that returns finishes the file as complete before its arrays are handed to Python. Run packs its
 * keywords into a RunCall, and DefineRun registers it with the text RunHelp builds.
 */
#include "python/run_binding.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "python/arguments.h"
#include "python/exit_arrays.h"
#include "python/interruptible.h"
#include "python/named_faults.h"
#include "python/path_arrays.h"
#include "python/progress.h"
#include "python/result.h"
#include "python/run_call.h"
#include "python/run_file_output.h"
#include "python/run_summary.h"
#include "simulation/path/source.h"

namespace photonsim::python {
namespace {

// A run with precision targets may stop long before `paths`: it reserves
// rows for this many paths and grows from there.
constexpr std::int64_t RowsReservedWithTargets = 64 * PathsBetweenPrecisionChecks;
// run's name for the most paths in the words of what ended a run.
constexpr const char* PathsLimit = "paths";

// As the batch runner warns: past the lcg's period the media repeat.
void WarnIfMediaRepeat(const RunSetUp& setUp) {
  // One past the last path: a run from path 100 of 50 paths counts 150 paths drawn from a fresh
  // start.
  const auto pathsDrawn = static_cast<std::uint64_t>(setUp.options.first + setUp.options.count);
  const auto entryDraws = static_cast<std::uint64_t>(EntryDrawCount(setUp.parameters.source.kind));
  const std::optional<std::string> warning =
      MediaRepeatWarning(setUp.options.media, setUp.parameters.scatterers, pathsDrawn, entryDraws);
  // PyErr_WarnEx returns nonzero when a warnings filter turns the warning into an error;
  // error_already_set then raises it.
  if (warning && PyErr_WarnEx(PyExc_RuntimeWarning, warning->c_str(), 1) != 0) throw py::error_already_set();
}

// What the consuming thread keeps of a run: rows, exits, the summary and the file.
struct Collected {
  // Both arrays reserve the same rows. errors keeps a reference to options.until, so the options
  // must outlive this object.
  explicit Collected(const RunOptions& options)
      : arrays(RowsToReserve(options)), exits(RowsToReserve(options)), errors(options.until) {}
  static std::int64_t RowsToReserve(const RunOptions& options) {
    // Without targets the run traces at most count paths, so exactly that many rows are reserved.
    // With targets it may stop far earlier: count 10 reserves 10, count 10^9 reserves 64 ×
    // PathsBetweenPrecisionChecks, and the columns grow past that.
    return options.until.empty() ? options.count : std::min(options.count, RowsReservedWithTargets);
  }
  PathArrays arrays;
  ExitArrays exits;
  RunSummary summary;
  std::optional<RunFileOutput> file;
  TargetErrors errors;
  // Atomic because Store writes it on the consuming thread while the poll reads it on the waiting
  // one; relaxed order is enough for a count that is only shown.
  std::atomic<std::int64_t> done{0};

  // Returns false when the file does not take the record, and the run ends there. The arrays
  // already hold that record, so they can run one row past the file.
  bool Store(const PathRecord& record) {
    arrays.Write(record);
    exits.Write(record);
    if (file && !file->Add(record)) return false;
    // Offer runs after the arrays are written, so any text it builds comes from a summary that
    // includes this path.
    errors.Offer(summary);
    done.store(summary.paths, std::memory_order_relaxed);
    return true;
  }
};

// Ends the file of a run that raises: it holds the paths up to the last
// whole one. What the run raises comes first: a file that cannot be
// finished is left out, unreported.
void FinishRaisedRun(Collected& run, const RunSetUp& setUp, double seconds, const RunEndWords& words,
                     const RunStatus& status) {
  // The status goes with the file in place of complete: stopped, or failed with the path's
  // message.
  if (run.file) (void)run.file->Finish(run.summary, setUp.parameters.cavity.l, seconds, StoppedBy(words), status);
}

// Ends the file of a run that returned; a write that failed raises OSError.
void FinishFile(Collected& run, const RunSetUp& setUp, double seconds, const std::string& stoppedBy) {
  if (!run.file) return;
  const RunStatus status{"complete", "stopped by " + stoppedBy};
  // A set result is the file's fault text, meaning the file was not finished, and it becomes an
  // OSError.
  if (const auto unfinished = run.file->Finish(run.summary, setUp.parameters.cavity.l, seconds, stoppedBy, status)) {
    RaiseOSError(*unfinished);
  }
}

}  // namespace

TracedRun TraceRun(const RunCall& call, const RunSetUp& setUp, const std::string& progressLabel) {
  WarnIfMediaRepeat(setUp);
  Collected run(setUp.options);
  // The file exists before tracing starts, so that Store can add each record as it arrives.
  if (call.hdf5) {
    run.file.emplace(*call.hdf5, RunDescription(call, setUp), setUp.parameters.cavity,
                     setUp.parameters.absorption.Absorbs());
  }
  std::atomic<bool> stop{false};
  // A copy, so that stop can be wired in while setUp stays const; RunPaths and the interruption
  // share the flag through options.stop.
  RunOptions options = setUp.options;
  options.stop = &stop;
  const PathConsumer store = [&run](const PathRecord& record) { return run.Store(record); };
  Progress bar(call.progress, setUp.options.count, progressLabel);
  // Whether the targets, if any, are not all met, once the run has ended.
  const auto targetsUnmet = [&] { return !options.until.empty() && !AllMet(options.until, run.summary); };
  // If RunPaths throws, end keeps this value, and the PathError branch passes it along with its
  // failed flag set.
  RunEnd end = RunEnd::AllTraced;
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  try {
    // The third lambda is the poll, called on the waiting thread. It asks for fresh errors but
    // shows the text offered after the previous ask, so the targets' errors trail the count by one
    // poll.
    RunOutsideInterpreter([&] { end = RunPaths(setUp.parameters, options, run.summary, store); }, stop, [&] {
      run.errors.Ask();
      bar.Show(run.done.load(std::memory_order_relaxed), run.errors.Text());
    });
  } catch (py::error_already_set& raised) {
    // Ctrl-C, or a progress bar that failed: named by the exception's type.
    const RunEndWords words{RunEnd::Stopped, run.summary.paths, targetsUnmet(), false, PathsLimit,
                            py::str(raised.type().attr("__name__"))};
    FinishRaisedRun(run, setUp, seconds(), words, {"stopped", "stopped by " + StoppedBy(words)});
    // A bare throw re-raises the same exception, keeping the Python error set.
    throw;
  } catch (const PathError& failed) {
    const RunEndWords words{end, run.summary.paths, targetsUnmet(), true, PathsLimit, ""};
    // The same "path N: message" text that the translator gives the PathError, recorded as the
    // file's failure status.
    const std::string failure = "path " + std::to_string(failed.path()) + ": " + failed.what();
    FinishRaisedRun(run, setUp, seconds(), words, {"failed", failure});
    throw;
  }
  // Taken before the last redraw and the file's end, so elapsed and paths_per_second time the
  // tracing alone.
  const double elapsed = seconds();
  // The consuming thread is done, so the final text comes straight from the summary instead of
  // through Ask and Offer.
  bar.Show(run.done.load(), TargetErrors::TextOf(options.until, run.summary));
  bar.Close();
  // A write that failed raises here, so the words need not tell of it.
  const std::string stoppedBy = StoppedBy({end, run.summary.paths, targetsUnmet(), false, PathsLimit, ""});
  // The file is finished before any array is handed over, so a failed write raises OSError and no
  // Result is built.
  FinishFile(run, setUp, elapsed, stoppedBy);

  Result result;
  // The order of these calls is the order keys() lists: path arrays, exit arrays, histogram,
  // absorption, then summary.
  run.arrays.AddTo(result);
  run.exits.AddTo(result);
  AddHistogramTo(result, run.summary, setUp.parameters.cavity.l);
  AddAbsorptionTo(result, setUp.parameters.absorption);
  result.Set("summary", py::cast(SummaryOf(run.summary, elapsed, options.until, stoppedBy)));
  return {std::move(result), run.summary};
}

namespace {

// Each None stands for an argument the caller left out; ReadCall fills it from config or the
// defaults.
Result Run(std::optional<std::int64_t> paths, const std::optional<std::filesystem::path>& config,
           std::optional<std::int64_t> scatterers, std::optional<double> radius, const std::optional<Triple>& cavity,
           const std::optional<Triple>& direction, const std::optional<std::string>& generator,
           std::optional<std::uint64_t> seed, std::optional<double> wallReflection,
           std::optional<double> outputReflection, const std::optional<std::string>& source,
           const std::optional<Entry>& entry, std::optional<double> beamRadius, std::optional<double> absorption,
           std::optional<double> sphereReflectivity, std::optional<int> threads, const std::string& search,
           std::optional<std::int64_t> firstPath, std::optional<std::int64_t> maxScatterings, bool progress,
           const UntilArgument& until, const std::optional<std::filesystem::path>& hdf5) {
  // Aggregate initialization is positional: the braced list must follow the order of
  // GivenArguments' members, and a reorder of members of the same type would swap values without a
  // compile error.
  const RunCall call{{scatterers, radius, cavity, direction, generator, seed, wallReflection, outputReflection, source,
                      entry, beamRadius, absorption, sphereReflectivity, paths, firstPath, maxScatterings, until},
                     config,
                     threads,
                     search,
                     progress,
                     hdf5};
  // No progress label, so the bar or line has no heading.
  return TraceRun(call, ReadCall(call)).result;
}

std::string RunHelp() {
  // The text is assembled at run time from MediumKeywordsHelp, MaxScatteringsHelp,
  // EstimatedMeanNames and the default first path, so it follows those values.
  return std::string(R"(Traces paths [first_path, first_path + paths), or fewer with until, and
returns their results.

Path k is the batch runner's path k (photonsim-batch) with the same
generator: with "lcg" its medium is the (k+1)-th the generator draws from a
fresh start, with "philox" the stream (seed, k), with "lazy" a medium of the
stream (seed, k) too, drawn only near the photon. Any slice of paths gives
the rows a longer run gives them, and the results are the same bits for any
number of threads and either search.

Arguments:
    paths: the number of paths, 1 or more; None (the default) takes it from
        config, and raises TypeError when config gives none either.
    config: a parameter file (TOML) or a run file (hdf5= or photonsim-batch
        --hdf5), a str or os.PathLike. Each argument below that the call
        leaves out (None) comes from the file when the file gives it, so
        that run(config=FILE) is photonsim-batch --config FILE. Its keys are
        the batch runner's options with _ for -: scatterers, radius, lx, ly,
        l, xd, yd, zd, wall_reflection, output_reflection, paths,
        first_path, max_scatterings, generator, seed, until, source,
        entry_x, entry_y, beam_radius, absorption, sphere_reflectivity;
        cavity= replaces all three of lx, ly and l, direction= all of xd, yd
        and zd, entry= both of entry_x and entry_y.
        Raises ValueError "config='FILE': FILE:LINE: key: why" for a key it
        does not know or a value of the wrong type or out of range, and
        ValueError for a file that cannot be read. The defaults below fill
        what neither gives.
)") + MediumKeywordsHelp() +
         R"(
    threads: trace on this many threads, from 1 to 1024; None for all cores.
    search: "grid" (a uniform grid over each medium) or "brute" (every
        sphere tested, not with "lazy"); both give the same results.
    first_path: the number of the first path, 0 or more; default )" +
         std::to_string(PathArguments{}.first) + R"(.
)" + MaxScatteringsHelp() +
         R"(
    progress: show the paths done while the run goes: a tqdm bar when tqdm
        is installed, otherwise a line on stderr; with until, each
        target's error reached beside it: 'length ±0.21% (0.1%)'.
    until: a precision target, "MEAN:ERROR", or a sequence of them that
        must all hold: stop once the standard error of MEAN is at most
        ERROR, absolute ("transmitted:0.001") or with % relative to the
        mean ("length:0.1%"); MEAN one of
        )" + EstimatedMeanNames() + R"(.
        The targets are checked after every )" + std::to_string(PathsBetweenPrecisionChecks) + R"( paths of the run, so
        the paths traced are the same for any threads, and the batch
        runner's --until; paths becomes the most paths the run traces, and
        the arrays hold the paths traced.
    hdf5: a file name (str or os.PathLike): every result also goes to this
        HDF5 file, in the layout of the batch runner's --hdf5, with the
        parameters, the generator, the seed and the call as attributes
        (command_line: 'photonsim.run(50000, threads=2, ...)', with the
        arguments given that differ from their defaults) and the parameters
        as a parameter file for config (parameters_toml). Written under a
        temporary name beside it and renamed once finished; its status
        attribute is "complete", "stopped" (Ctrl-C: it holds the paths up to
        the last whole one) or "failed" (a PathError).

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
    transmitted, reflected, lost, cut_off, absorbed (float64): the shares
        of the photon that left through z = L, through z = 0 and through the
        side walls, what it still carried when the path ended (below 1e-6
        after a reflection, or trapped), and what the host and the spheres
        absorbed (0 without absorption); they add up to 1.
One row an exit, each share that left through a face, in path order:
    exit_path (int64), exit_face (int32, an index into photonsim.FACES:
        the WALLS, then "none" for a step that reached no wall),
    exit_point and exit_direction (E x 3 float64): where it left and the
        direction it left with, exit_length (float64): the path's length
        there, exit_share (float64), exit_scatterings (int32): the
        reflections off spheres before it, exit_bin (int32): the histogram
        bin that counted it, or -1.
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
        mean_lost_share, mean_cut_off_share and mean_absorbed_share over
        every path, each with
        its standard error, and elapsed_seconds and paths_per_second of the
        run; stopped_by, what ended it, in the batch runner's words: 'paths
        (100000 paths)', 'the precision targets, all met after 51200
        paths' or 'paths (100000 paths), before every precision target was
        met'; precision_targets, a tuple of a photonsim.Result a target of
        until (empty without): target (its text), reached_error (the
        standard error reached, absolute or over |mean| as the target is:
        0.001 for 0.1%; NaN while it is not defined) and met (a bool).
        The means of length, scatterings and free path, their standard
        errors, the wall counts, ended_on_no_wall and unbinned are over the
        paths that reached a wall alone: a standard error is NaN below 2 of
        them, a mean NaN with none,
    absorption, sphere_reflectivity: the values the paths were traced with
        (see photonsim.absorb).

Warns (RuntimeWarning) when the lcg's media would repeat: past 2^32 draws,
path 2^32 / (3 N) on. Raises ValueError for a value that describes no medium, naming the argument
and its value, and for a target of until it cannot read; TypeError for an argument of the wrong type; photonsim.PathError
when a path fails in the engine's arithmetic; KeyboardInterrupt on Ctrl-C,
which stops the run within a fraction of a second, even inside a path;
OSError naming the file when the hdf5 file cannot be created or written,
which then is not left (a write that fails ends the run there), unless a
path failed or Ctrl-C came first: those raise as they do without a file.
The GIL is released while the paths are traced and the file written.)";
}

}  // namespace

void DefineRun(py::module_& module) {
  // Built once, and being static, its c_str stays valid after DefineRun returns.
  static const std::string help = RunHelp();
  // RunKeywords is a tuple of keyword arguments with defaults; spreading it after kw_only makes
  // every argument but paths keyword-only.
  std::apply(
      [&](auto... keywords) {
        DefineNamingFaults(module, "run", &Run, help.c_str(), py::arg("paths") = py::none(), py::kw_only(), keywords...);
      },
      RunKeywords());
}

}  // namespace photonsim::python
