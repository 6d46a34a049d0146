// End to end: photonsim-mpi under mpirun against photonsim-batch, the
// reference, run with the same options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "mpi/block_plan.h"
#include "tests/batch_process.h"
#include "tests/deadline.h"
#include "tests/first_difference.h"

namespace photonsim {
namespace {

// -q: no banner from mpirun when the ranks exit with a failure status, and no
// second's grace for the ranks, which are done by then, before it ends them;
// a run that hangs is ended and fails. One machine: shared memory only,
// without probing for network transports (which doubles the start-up time)
// and without the single-copy transfer, which containers that forbid ptrace
// refuse. In the sanitizer build OpenMPI's own allocations, left at exit,
// would fail every rank's leak check; its libraries lack frame pointers, so
// suppressing them by name needs a full unwind of every allocation, which
// makes each start-up some four times slower. So the ranks skip the leak check
// (AddressSanitizer's other checks stay); the in-process tests of the same
// merge, packing and tracing code keep it.
constexpr const char* MpiRunOptions =
    "-q --timeout 120 --mca odls_base_sigkill_timeout 0 --oversubscribe --mca pml ob1 --mca btl self,vader --mca "
    "btl_vader_single_copy_mechanism none -x ASAN_OPTIONS=detect_leaks=0";

// A run here takes a second at most, ten in the sanitizer build: one that
// hangs (blocks never merged, say) fails at this, however busy the machine.
const std::chrono::seconds MpiRunLimit = BuildSeconds(30);

struct Outputs {
  BatchRun run;
  std::string perPath;
  std::string histogram;
};

// `options` names the CSV files {paths} and {histogram}; each program gets
// its own.
std::string WithFiles(std::string options, const std::string& program) {
  for (const auto& [placeholder, file] : {std::pair{"{paths}", "paths.csv"}, {"{histogram}", "histogram.csv"}}) {
    const std::string placeholderText = placeholder;
    const std::size_t at = options.find(placeholderText);
    if (at != std::string::npos) options.replace(at, placeholderText.size(), Scratch(program + "_" + file));
  }
  return options;
}

Outputs Files(BatchRun run, const std::string& program) {
  return {std::move(run), Slurp(Scratch(program + "_paths.csv")), Slurp(Scratch(program + "_histogram.csv"))};
}

Outputs RunReference(const std::string& options) {
  const std::string program = "batch";
  for (const char* file : {"_paths.csv", "_histogram.csv"}) std::remove(Scratch(program + file).c_str());
  return Files(RunBatch(WithFiles(options, program)), program);
}

Outputs RunMpi(int ranks, const std::string& options) {
  const std::string program = "mpi";
  for (const char* file : {"_paths.csv", "_histogram.csv"}) std::remove(Scratch(program + file).c_str());
  const std::string out = Scratch("mpi_stdout"), err = Scratch("mpi_stderr");
  const std::string command = std::string(MPIEXEC) + " " + MpiRunOptions +
                              (geteuid() == 0 ? " --allow-run-as-root" : "") + " -n " + std::to_string(ranks) + " " +
                              PHOTONSIM_MPI_EXE + " " + WithFiles(options, program) + " >" + out + " 2>" + err;
  const int status = RunWithin(command, MpiRunLimit, "photonsim-mpi on " + std::to_string(ranks) + " ranks");
  return Files({status, Slurp(out), Slurp(err)}, program);
}

// photonsim-batch's messages and help under photonsim-mpi's name.
std::string Renamed(std::string text) {
  const std::string from = "photonsim-batch", to = "photonsim-mpi";
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

void ExpectSameOutputs(const Outputs& mpi, const Outputs& reference) {
  EXPECT_EQ(mpi.run.status, reference.run.status) << mpi.run.err;
  EXPECT_EQ(FirstDifference(mpi.run.out, Renamed(reference.run.out)), "") << "standard output";
  EXPECT_EQ(FirstDifference(mpi.run.err, Renamed(reference.run.err)), "") << "standard error";
  EXPECT_EQ(FirstDifference(mpi.perPath, reference.perPath), "") << "per-path CSV";
  EXPECT_EQ(FirstDifference(mpi.histogram, reference.histogram), "") << "histogram CSV";
}

struct RunCase {
  int ranks;
  std::string options;
  int status;  // photonsim-batch's for these options, which the case relies on
};

// Several blocks for every rank count (a block is 1024 paths a thread), so
// that the blocks arrive from every rank and out of order. Most cases take a
// sparse medium, whose paths cost less, so that the sanitizer build's runs
// stay short.
TEST(PhotonsimMpi, WritesTheSameFilesAndSummaryAsPhotonsimBatchForAnyRanksAndThreads) {
  const std::string sparse = "--scatterers 500 --radius 4";
  const std::string slanted = "--xd 0.3 --yd -0.2 --zd 0.9 --scatterers 1200 --radius 3.5 --lx 80 --ly 120 --l 90";
  const std::string mirrors = "--scatterers 300 --lx 15 --ly 15 --l 80 --wall-reflection 1 --output-reflection 0.5";
  const RunCase cases[] = {
      {2, "--threads 1 --paths 4000 --per-path {paths} --histogram {histogram}", 0},  // the default medium
      {1, "--threads 1 --paths 5000 " + sparse + " --per-path {paths} --histogram {histogram}", 0},
      {3, "--threads 1 --paths 5000 " + sparse + " --per-path {paths} --histogram {histogram}", 0},
      {2, "--threads 2 --paths 9000 " + sparse + " --per-path {paths} --histogram {histogram}", 0},
      {3, "--threads 2 --paths 9000 " + sparse + " --per-path - --histogram {histogram}", 0},
      {2, "--threads 3 --paths 7000 --search brute --scatterers 300 --histogram - --per-path {paths}", 0},
      {3, "--threads 1 --paths 5000 " + slanted + " --per-path {paths} --histogram {histogram}", 0},
      {2, "--threads 1 --first-path 123457 --paths 4000 " + slanted + " --per-path {paths}", 0},
      {3, "--threads 1 --first-path 98765 --paths 6000 " + sparse + " --histogram {histogram}", 0},
      {3, "--threads 1 --paths 6000 " + sparse, 0},
      {3,
       "--threads 1 --generator philox --seed 12345 --paths 5000 " + sparse +
           " --per-path {paths} --histogram {histogram}",
       0},
      {2, "--threads 2 --generator philox --first-path 1000000000000 --paths 5000 " + slanted + " --per-path {paths}",
       0},
      // Walls that reflect: every exit of a path travels with its record.
      {2, "--threads 1 --paths 4000 " + mirrors + " --exits - --histogram {histogram}", 0},
      {3, "--threads 2 --paths 5000 " + mirrors + " --exits - --per-path {paths} --histogram {histogram}", 0},
      // Light drawn from each path's generator, and absorbed: the absorbed
      // shares travel with the blocks.
      {3, "--threads 1 --paths 4000 --source lambertian " + mirrors + " --absorption 0.01 --exits - --per-path {paths}",
       0},
      {2, "--threads 2 --paths 5000 --source gaussian --beam-radius 10 --sphere-reflectivity 0.9 " + sparse +
              " --per-path {paths} --histogram {histogram}",
       0},
      {2, "--threads 1 --generator philox --seed 9 --paths 4000 --source disc --beam-radius 5 --entry 20,30 " + sparse +
              " --absorption 0.002 --until absorbed:1% --per-path {paths}",
       0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, " + c.options);
    const Outputs reference = RunReference(c.options);
    ASSERT_EQ(reference.run.status, c.status) << reference.run.err;
    ExpectSameOutputs(RunMpi(c.ranks, c.options), reference);
  }
}

// Three point scatterers and a direction a little longer than 1 fail at path
// 2963, one point scatterer at path 8890, and three from Philox with seed 1
// at path 2626: in a later block than the first for one to three threads,
// with blocks after it traced by the other ranks.
TEST(PhotonsimMpi, AFailingPathEndsTheRunAsInPhotonsimBatchWithStatus1) {
  const std::string threePoints = "--radius 0 --zd 1.0001 --scatterers 3 --paths 9000";
  const RunCase cases[] = {
      {1, "--threads 1 " + threePoints + " --per-path {paths} --histogram {histogram}", 1},
      {3, "--threads 1 " + threePoints + " --per-path {paths} --histogram {histogram}", 1},
      {2, "--threads 2 " + threePoints + " --per-path - --histogram {histogram}", 1},
      {3, "--threads 1 " + threePoints + " --histogram {histogram}", 1},
      {3,
       "--threads 1 --radius 0 --zd 1.0001 --scatterers 1 --first-path 6000 --paths 6000 --per-path {paths} "
       "--histogram {histogram}",
       1},
      {3, "--threads 1 --generator philox --seed 1 " + threePoints + " --per-path {paths} --histogram {histogram}", 1},
      // photonsim-batch's own failing run, in the first block.
      {3, "--threads 1 --radius 0 --zd 1.0001 --per-path {paths} --histogram {histogram}", 1},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, " + c.options);
    const Outputs reference = RunReference(c.options);
    ASSERT_EQ(reference.run.status, c.status) << reference.run.err;
    ASSERT_NE(reference.run.err.find(": path "), std::string::npos) << reference.run.err;
    ExpectSameOutputs(RunMpi(c.ranks, c.options), reference);
  }
}

// Overlapping spheres: some 4 % of the paths reach 2000 scatterings and end
// there as trapped, with the trapped line on standard error and status 0.
TEST(PhotonsimMpi, CarriesTrappedPathsAsPhotonsimBatchDoesWithStatus0) {
  const std::string dense = "--scatterers 5000 --radius 2.5 --lx 40 --ly 40 --l 40 --max-scatterings 2000";
  const RunCase cases[] = {
      {1, "--threads 1 --paths 4000 " + dense + " --per-path {paths} --histogram {histogram}", 0},
      {2, "--threads 1 --paths 4000 " + dense + " --per-path {paths} --histogram {histogram}", 0},
      {3, "--threads 1 --paths 5000 " + dense + " --per-path {paths} --histogram {histogram}", 0},
      {3, "--threads 2 --paths 7000 " + dense + " --per-path - --histogram {histogram}", 0},
      {2, "--threads 1 --first-path 5000 --paths 4000 " + dense + " --histogram -", 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, " + c.options);
    const Outputs reference = RunReference(c.options);
    ASSERT_EQ(reference.run.status, c.status) << reference.run.err;
    ASSERT_NE(reference.run.err.find("paths trapped: they reached 2000 reflections"), std::string::npos)
        << reference.run.err;
    ExpectSameOutputs(RunMpi(c.ranks, c.options), reference);
  }
}

// The checks are every 1024 paths of the run, whatever its first path: with
// three threads a block is 3072 paths, so most checks fall inside one. Each
// case says how photonsim-batch's run ends, which the case relies on.
TEST(PhotonsimMpi, StopsAtTheSamePathAsPhotonsimBatchWithPrecisionTargets) {
  const std::string sparse = "--scatterers 500 --radius 4 --paths 200000";
  const std::string met = "the precision targets, all met after ";
  const std::string neverMet = "--paths (5000 paths), before every precision target was met";
  const struct {
    RunCase run;
    std::string stoppedBy;
  } cases[] = {
      {{1, "--threads 1 " + sparse + " --until length:1% --per-path {paths} --histogram {histogram}", 0}, met},
      {{2, "--threads 1 " + sparse + " --until length:1% --until transmitted:0.005 --per-path {paths}", 0}, met},
      {{3, "--threads 3 " + sparse + " --until length:1% --until transmitted:0.005 --per-path {paths}", 0}, met},
      {{2, "--threads 3 --first-path 500 " + sparse + " --until scatterings:1.5% --histogram {histogram}", 0}, met},
      {{3, "--threads 1 --generator philox --seed 9 " + sparse + " --until free-path:0.1 --per-path -", 0}, met},
      {{3, "--threads 3 --paths 5000 --scatterers 500 --radius 4 --until lost:0.0001 --per-path {paths}", 0},
       neverMet},
  };
  for (const auto& [c, stoppedBy] : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, " + c.options);
    const Outputs reference = RunReference(c.options);
    ASSERT_EQ(reference.run.status, c.status) << reference.run.err;
    const std::string& summary = c.options.find("--per-path -") == std::string::npos ? reference.run.out
                                                                                       : reference.run.err;
    ASSERT_NE(summary.find("stopped by: " + stoppedBy), std::string::npos) << summary;
    ExpectSameOutputs(RunMpi(c.ranks, c.options), reference);
  }
}

// Progress is shown only while standard error is a terminal: mpirun sends
// rank 0's to its own standard output, which `script` makes one. Every count
// is of this run's paths, whatever its first.
TEST(PhotonsimMpi, ShowsProgressAsPathsDoneOfThisRun) {
  const std::string out = Scratch("terminal");
  const std::string mpirun = std::string(MPIEXEC) + " " + MpiRunOptions +
                             (geteuid() == 0 ? " --allow-run-as-root" : "") +
                             " --mca iof_base_redirect_app_stderr_to_stdout 1 -n 2 " + PHOTONSIM_MPI_EXE +
                             " --threads 1 --first-path 100000 --paths 3000 --scatterers 500 --radius 4";
  const int status =
      RunWithin("script -qec '" + mpirun + "' /dev/null >" + out, MpiRunLimit, "photonsim-mpi under script");
  ASSERT_EQ(status, 0) << Slurp(out);
  const std::string terminal = Slurp(out);
  std::vector<std::int64_t> done;
  const std::regex count("([0-9]+)/([0-9]+) paths");
  for (auto match = std::sregex_iterator(terminal.begin(), terminal.end(), count); match != std::sregex_iterator();
       ++match) {
    EXPECT_EQ((*match)[2], "3000") << terminal;
    done.push_back(std::stoll((*match)[1]));
  }
  ASSERT_FALSE(done.empty()) << terminal;
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end())) << terminal;
  EXPECT_EQ(done.back(), 3000) << terminal;
}

// Every rank reads the command line, only rank 0 reports: each message once.
TEST(PhotonsimMpi, EndsBeforeTracingOnHelpOrBadInputAsPhotonsimBatchDoes) {
  const RunCase cases[] = {
      {2, "--help", 0},
      {2, "--bogus", 2},
      {3, "--paths 0", 2},
      {2, "--threads 0", 2},
      {2, "--max-scatterings 0", 2},
      {2, "--lx -100 --per-path {paths}", 2},
      {2, "--radius abc", 2},
      {3, "--per-path /nonexistent-dir/paths.csv", 2},
      {2, "--histogram {histogram} --per-path /nonexistent-dir/paths.csv", 2},
      {2, "--per-path - --histogram -", 2},
      {2, "--seed 5", 2},
      {3, "--generator philox --seed -1", 2},
      {2, "--until length", 2},
      {3, "--until speed:1%", 2},
      {2, "--until length:0 --per-path {paths}", 2},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, " + c.options);
    const std::string options = WithFewPaths(c.options);
    const Outputs reference = RunReference(options);
    ASSERT_EQ(reference.run.status, c.status) << reference.run.err;
    ExpectSameOutputs(RunMpi(c.ranks, options), reference);
  }
}

}  // namespace
}  // namespace photonsim
