// End to end: the photonsim-batch executable as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "runner/csv_output.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/set_up.h"
#include "tests/batch_process.h"

namespace photonsim {
namespace {

// Both runs write to the same scratch files, so each file is read right after its own run;
// equality byte for byte, standard output included, shows the files depend on the arguments alone.
TEST(PhotonsimBatch, WritesBothCsvFilesTheSameWayTwice) {
  const std::string perPath = Scratch("paths.csv"), histogram = Scratch("histogram.csv");
  const std::string arguments = "--paths 6 --scatterers 300 --per-path " + perPath + " --histogram " + histogram;
  const BatchRun first = RunBatch(arguments);
  ASSERT_EQ(first.status, 0) << first.err;
  // Read now, because the second run overwrites both files in place.
  const std::string firstPaths = Slurp(perPath), firstHistogram = Slurp(histogram);
  const BatchRun second = RunBatch(arguments);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Slurp(perPath), firstPaths);
  EXPECT_EQ(Slurp(histogram), firstHistogram);
  EXPECT_EQ(second.out, first.out);
  // With both CSV files going to files, the summary is printed on standard output.
  EXPECT_NE(first.out.find("paths: 6\n"), std::string::npos) << first.out;

  const std::vector<std::string> rows = Lines(firstPaths);
  // One header row and one row for each of the 6 paths.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], "path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome,transmitted,reflected,lost,absorbed");
  const std::vector<std::string> bins = Lines(firstHistogram);
  // One header row and 100 bins. The two rows checked show that bin k runs from 5k to 5k + 5: bin
  // 1 from 5 to 10, bin 100 from 500 to 505.
  ASSERT_EQ(bins.size(), 101u);
  EXPECT_EQ(bins[0], "bin,from,to,count,transmitted,reflected,sides");
  EXPECT_EQ(bins[1].substr(0, 7), "1,5,10,");
  EXPECT_EQ(bins[100].substr(0, 11), "100,500,505");
}

// Every row reads back as exactly what tracing the same paths in process gives.
// Several batches of paths, so that the threads' shares end at different paths.
TEST(PhotonsimBatch, GivesTheSameResultsForEveryThreadCountAndSearch) {
  const std::string perPath = Scratch("paths.csv"), histogram = Scratch("histogram.csv");
  const std::string common = "--paths 1100 --scatterers 1500 --per-path " + perPath + " --histogram " + histogram;
  // The reference is one thread with the brute search; each variant below changes the thread
  // count, the search or both.
  const BatchRun reference = RunBatch(common + " --threads 1 --search brute");
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string referencePaths = Slurp(perPath), referenceHistogram = Slurp(histogram);
  // 1101 rows: a header and one row for each of the 1100 paths.
  ASSERT_EQ(Lines(referencePaths).size(), 1101u);
  // The last variant names no search, so it uses the batch's default search.
  for (const char* variant : {"--threads 1 --search grid", "--threads 2 --search brute", "--threads 3"}) {
    const BatchRun run = RunBatch(common + " " + variant);
    ASSERT_EQ(run.status, 0) << variant << run.err;
    // The summary must match too, so it cannot depend on the order in which threads finish paths.
    EXPECT_EQ(run.out, reference.out) << variant;
    EXPECT_EQ(Slurp(perPath), referencePaths) << variant;
    EXPECT_EQ(Slurp(histogram), referenceHistogram) << variant;
  }
}

// Reads the text after the row's last comma as a number; std::stol throws if that text is empty or
// not a number.
long BinCount(const std::string& row) { return std::stol(row.substr(row.rfind(',') + 1)); }

// Slices of one run: each row as in the whole run, and the histograms add up
// to the whole run's.
TEST(PhotonsimBatch, ASliceFromFirstPathGivesTheWholeRunsRows) {
  const std::string perPath = Scratch("paths.csv"), histogram = Scratch("histogram.csv");
  const std::string common = "--scatterers 700 --radius 3 --per-path " + perPath + " --histogram " + histogram;
  // The whole run of 300 paths, numbered 0 to 299, whose rows and bins the two slices must
  // rebuild.
  ASSERT_EQ(RunBatch(common + " --paths 300").status, 0);
  const std::vector<std::string> wholeRows = Lines(Slurp(perPath)), wholeBins = Lines(Slurp(histogram));

  // Keeps only the whole run's header; begin() + 1 below drops each slice's own header.
  std::vector<std::string> rows = {wholeRows[0]};
  // Indexed like the whole run's histogram rows; index 0 stands for the header and stays 0.
  std::vector<long> counts(wholeBins.size(), 0);
  // Paths 0 to 119, then 120 to 299: the slices cover the 300 paths with no gap and no overlap.
  for (const char* slice : {"--first-path 0 --paths 120", "--first-path 120 --paths 180"}) {
    const BatchRun run = RunBatch(common + " " + slice);
    ASSERT_EQ(run.status, 0) << slice << run.err;
    const std::vector<std::string> sliceRows = Lines(Slurp(perPath));
    rows.insert(rows.end(), sliceRows.begin() + 1, sliceRows.end());
    const std::vector<std::string> bins = Lines(Slurp(histogram));
    // A slice with a different number of bins would make the bin-by-bin sum below meaningless.
    ASSERT_EQ(bins.size(), wholeBins.size());
    // Starts at 1 to skip the header row.
    for (std::size_t bin = 1; bin < bins.size(); ++bin) counts[bin] += BinCount(bins[bin]);
  }
  // Row by row, path numbers included: each path's row depends only on its own number, not on
  // where its run starts.
  EXPECT_EQ(rows, wholeRows);
  for (std::size_t bin = 1; bin < wholeBins.size(); ++bin) {
    // Each bin of the whole run equals the sum of the same bin over the two slices.
    EXPECT_EQ(counts[bin], BinCount(wholeBins[bin])) << wholeBins[bin];
  }
}

// Each path's photon is drawn from its own place in the generator: slices
// give the whole run's rows, and the run file's parameters repeat them.
TEST(PhotonsimBatch, ARunOfDiffuseAbsorbedLightIsSlicedAndRepeatedExactly) {
  const std::string perPath = Scratch("diffuse_paths.csv"), runFile = Scratch("diffuse.h5");
  const std::string light = "--scatterers 300 --radius 3 --source lambertian --absorption 0.01 --sphere-reflectivity 0.9";
  // Only this run writes the run file; the slices below leave it as written here.
  ASSERT_EQ(RunBatch(light + " --paths 200 --per-path " + perPath + " --hdf5 " + runFile).status, 0);
  const std::vector<std::string> wholeRows = Lines(Slurp(perPath));
  std::vector<std::string> rows = {wholeRows[0]};
  // Paths 0 to 69, then 70 to 199, together the 200 paths of the whole run.
  for (const char* slice : {"--first-path 0 --paths 70", "--first-path 70 --paths 130"}) {
    ASSERT_EQ(RunBatch(light + " " + slice + " --per-path " + perPath).status, 0) << slice;
    const std::vector<std::string> sliceRows = Lines(Slurp(perPath));
    rows.insert(rows.end(), sliceRows.begin() + 1, sliceRows.end());
  }
  EXPECT_EQ(rows, wholeRows);
  // Only the run file and a destination are given, so the file must hold every parameter that
  // shaped the rows.
  ASSERT_EQ(RunBatch("--config " + runFile + " --per-path " + perPath).status, 0);
  EXPECT_EQ(Lines(Slurp(perPath)), wholeRows);
}

// Path 1431 of media of 10^6 centres draws past 2^32 numbers; Philox's media
// never repeat. Radius 0: the photon runs straight through.
TEST(PhotonsimBatch, WarnsOfRepeatingMediaForTheLcgOnly) {
  // Each case traces one path with no scattering; its number is the first path appended here.
  const std::string lastPath = "--scatterers 1000000 --radius 0 --paths 1 --first-path ";
  const struct {
    std::string arguments;
    bool warned;
  } cases[] = {
      {lastPath + "1430", false},
      {lastPath + "1431", true},
      {lastPath + "1431 --generator philox", false},
  };
  // Path 1430 is the last path without the warning and path 1431 the first with it, under the
  // default generator; philox gives no warning at 1431.
  for (const auto& c : cases) {
    const BatchRun run = RunBatch(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments << run.err;
    // The warning counts 1432 paths, paths 0 through 1431. It is compared as a bool, so a warning
    // that should be absent fails as well.
    EXPECT_EQ(run.err.find("warning: 1432 paths draw more than 2^32 random numbers") != std::string::npos, c.warned)
        << c.arguments << run.err;
  }
}

TEST(PhotonsimBatch, PerPathRowsRoundTripBitForBit) {
  // "-" sends the rows to standard output.
  const BatchRun run = RunBatch("--paths 4 --scatterers 500 --radius 3 --per-path -");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_NE(run.err.find("paths: 4"), std::string::npos) << "summary moves to standard error";

  // The window's way: an Initial, then steps until the wall.
  SimulationState state;
  // Only the two texts the run was given; the remaining fields keep ParameterTexts' own values, so
  // the rows can only match when those agree with the batch's defaults.
  const ParameterTexts texts{.scatterers = "500", .radius = "3"};
  for (std::size_t path = 0; path < 4; ++path) {
    // Set up again for every path on the same state; path k's row must equal what the k-th setup
    // and its steps give.
    SetUpMedium(state, texts);
    state.PathDone = false;
    StepResult step;
    // The loop has no cap on the count of steps; the step that reaches the wall carries the marks
    // compared with column 6.
    do step = PhotonStep(state);
    while (step.kind != StepKind::WallReached);
    std::istringstream row(rows[path + 1]);
    std::string field;
    std::vector<std::string> fields;
    while (std::getline(row, field, ',')) fields.push_back(field);
    ASSERT_EQ(fields.size(), 15u) << rows[path + 1];
    EXPECT_EQ(std::stoll(fields[0]), static_cast<long long>(path));
    // Exact equality: the printed text must read back as the very same double.
    EXPECT_EQ(std::strtod(fields[1].c_str(), nullptr), state.PathLength);
    EXPECT_EQ(std::stoi(fields[2]), state.ScatterCount);
    EXPECT_EQ(std::strtod(fields[3].c_str(), nullptr), state.PosX);
    EXPECT_EQ(std::strtod(fields[4].c_str(), nullptr), state.PosY);
    EXPECT_EQ(std::strtod(fields[5].c_str(), nullptr), state.PosZ);
    // The walls column is the text batch::WallNames makes from the final step's marks.
    EXPECT_EQ(fields[6], batch::WallNames(step.marks));
    EXPECT_EQ(std::strtod(fields[7].c_str(), nullptr), state.DirX);
    EXPECT_EQ(std::strtod(fields[8].c_str(), nullptr), state.DirY);
    EXPECT_EQ(std::strtod(fields[9].c_str(), nullptr), state.DirZ);
    // Every one of these paths ends on a wall, none trapped.
    EXPECT_EQ(fields[10], "wall");
    // Black walls: the whole photon leaves through the face it reaches.
    const double whole[3] = {step.marks.outputSurface ? 1.0 : 0.0, step.marks.incidentSurface ? 1.0 : 0.0,
                             step.marks.outputSurface || step.marks.incidentSurface ? 0.0 : 1.0};
    // Columns 11 to 13 are transmitted, reflected and lost: a path marked with the output surface
    // gives 1, 0, 0, and one marked with side walls only gives 0, 0, 1. Column 14 is not compared.
    for (int share = 0; share < 3; ++share) EXPECT_EQ(std::strtod(fields[11 + share].c_str(), nullptr), whole[share]);
  }
}

// Above the localization transition (n R^3 = 1.22) some photons never leave:
// each row against the window's own stepping, stopped by hand at the limit.
TEST(PhotonsimBatch, EndsPathsAtTheScatteringLimitAsTrappedAndCountsThemApart) {
  constexpr int Limit = 2000;
  // n R^3 = 5000 / 40^3 × 2.5^3 = 0.078125 × 15.625 ≈ 1.22, the value named above.
  const BatchRun run = RunBatch("--paths 8 --scatterers 5000 --radius 2.5 --lx 40 --ly 40 --l 40 --max-scatterings " +
                                std::to_string(Limit) + " --per-path -");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 9u);
  SimulationState state;
  const ParameterTexts texts{.scatterers = "5000", .radius = "2.5", .lx = "40", .ly = "40", .l = "40"};
  int trapped = 0;
  for (std::size_t path = 0; path < 8; ++path) {
    SetUpMedium(state, texts);
    state.PathDone = false;
    StepResult step;
    do step = PhotonStep(state);
    while (step.kind != StepKind::WallReached && state.ScatterCount < Limit);
    // Caught means the loop ended on the limit and not on a wall.
    const bool caught = step.kind != StepKind::WallReached;
    trapped += caught;
    const std::string row = rows[path + 1];
    SCOPED_TRACE(row);
    EXPECT_NE(row.find(caught ? ",trapped," : ",wall,"), std::string::npos);
    std::istringstream fields(row);
    std::string length, scatterings, x;
    // The first read takes the path number and is overwritten; the next three read columns 1 to 3.
    std::getline(fields, length, ',');
    std::getline(fields, length, ',');
    std::getline(fields, scatterings, ',');
    std::getline(fields, x, ',');
    EXPECT_EQ(std::strtod(length.c_str(), nullptr), state.PathLength);
    EXPECT_EQ(std::stoi(scatterings), state.ScatterCount);
    EXPECT_EQ(std::strtod(x.c_str(), nullptr), state.PosX);
    if (caught) {
      // A trapped path's empty walls column leaves two commas side by side.
      EXPECT_NE(row.find(",,"), std::string::npos) << "a trapped path lies on no wall";
    }
  }
  // With no trapped path, the trapped branch above would never have been checked.
  ASSERT_GT(trapped, 0);
  EXPECT_NE(run.err.find("trapped paths: " + std::to_string(trapped) + "\n"), std::string::npos) << run.err;
  // The means count only the 8 − trapped paths that reached a wall.
  EXPECT_NE(run.err.find("means over paths that reached a wall: " + std::to_string(8 - trapped) + "\n"),
            std::string::npos)
      << run.err;
  // The limit is written out as 2000 here, so changing Limit means changing this text too.
  EXPECT_NE(run.err.find("photonsim-batch: " + std::to_string(trapped) + " of 8 paths trapped: they reached 2000 "
                         "reflections"),
            std::string::npos)
      << run.err;
}

TEST(PhotonsimBatch, RejectsBadInputBeforeTracingWithStatus2) {
  const std::string untouched = Scratch("untouched.csv");
  // Removed first, so the check at the end shows that no refused run created the file.
  std::remove(untouched.c_str());
  // E.g. --zd 1e200 squares to 1e400, which overflows a double to infinity and is refused as not
  // finite; --first-path 9223372036854775807 --paths 2 puts the last path at 2^63 − 1 + 1, past a
  // signed 64-bit number.
  const struct {
    std::string arguments;
    // Searched for in standard error; a message ending in a newline must be the whole of standard
    // error.
    std::string message;
  } cases[] = {
      {"--bogus", "--bogus"},
      {"--paths 0", "--paths"},
      {"--radius abc --per-path " + untouched, "'abc' is not a valid floating point value"},
      {"--scatterers 1000001", "--scatterers 1000001: the number of scatterers must be from 0 to 1000000"},
      {"--per-path /nonexistent-dir/paths.csv", "cannot write '/nonexistent-dir/paths.csv'"},
      {"--per-path - --histogram -", "same destination"},
      {"--paths 99999999999999999999", "is not a number of paths"},
      {"--first-path -1", "'-1' is not a path number"},
      {"--generator mt", "photonsim-batch: --generator: 'mt' is not one of lcg, philox, lazy\n"},
      {"--search foo", "photonsim-batch: --search: 'foo' is not one of grid, brute\n"},
      {"--threads 0", "'0' is not a number of threads from 1 to 1024"},
      {"--threads 1025", "'1025' is not a number of threads"},
      {"--max-scatterings 0", "'0' is not a number of scatterings from 1 to 2147483647"},
      {"--max-scatterings 2147483648", "is not a number of scatterings"},
      {"--seed 3", "--seed 3: a seed needs generator philox"},
      {"--generator philox --seed -1", "'-1' is not a seed from 0 to 2^64 - 1"},
      {"--generator philox --seed 18446744073709551616", "is not a seed"},
      {"--first-path 9223372036854775807 --paths 2", "the last path's number would pass"},
      // Values the window takes but that describe no medium.
      {"--xd 0 --yd 0 --zd 0", "--xd 0 --yd 0 --zd 0: the direction's squared length must be finite and greater than 0"},
      {"--zd 1e200", "--xd 0.00000 --yd 0.00000 --zd 1e200: the direction's squared length must be finite"},
      {"--lx -100", "--lx -100: a cavity size must be finite and greater than 0"},
      {"--ly 0", "--ly 0: a cavity size must be"},
      {"--l -0.0", "--l -0.0: a cavity size must be"},
      {"--radius -5", "--radius -5: the radius must be finite and not negative"},
      {"--scatterers -5", "--scatterers -5: the number of scatterers must be from 0 to 1000000"},
      // Values whose steps could overflow, and texts that do not convert, named by their option.
      {"--l 1.0000000000000002e100", "--l 1.0000000000000002e100: a cavity size must be at most 1e+100, so that no "
                                     "step can overflow"},
      {"--radius abc", "photonsim-batch: --radius: 'abc' is not a valid floating point value\n"},
      {"--output-reflection nan", "photonsim-batch: --output-reflection: 'nan' is not a valid floating point value\n"},
      {"--scatterers 4e3", "photonsim-batch: --scatterers: '4e3' is not a valid integer value\n"},
      // Sources that do not fit on the face, and values out of range, named by their option.
      {"--source laser", "photonsim-batch: --source: 'laser' is not one of pencil, disc, gaussian, lambertian\n"},
      {"--entry 150,50", "photonsim-batch: --entry: the entry point 150,50 lies outside the face z = 0, 100 by 100\n"},
      {"--entry 50", "photonsim-batch: --entry: '50' is not X,Y\n"},
      {"--source disc --beam-radius 30 --entry 20,50",
       "photonsim-batch: --beam-radius: the disc of radius 30 about 20,50 does not fit on the face"},
      {"--source gaussian --beam-radius 30",
       "photonsim-batch: --beam-radius: the Gaussian beam's disc of twice its radius, 60, about 50,50 does not fit"},
      {"--beam-radius -1", "photonsim-batch: --beam-radius: '-1' is not a beam radius from 0 to 1e+100\n"},
      {"--absorption -0.1", "photonsim-batch: --absorption: '-0.1' is not an absorption coefficient from 0"},
      {"--sphere-reflectivity 1.5", "photonsim-batch: --sphere-reflectivity: '1.5' is not a sphere reflectivity from 0"},
      {"--until absorbed:0", "the standard error must be a number above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Adds --paths 3 unless a case names its own, so a case that went on to trace would still end
    // soon.
    const BatchRun run = RunBatch(WithFewPaths(c.arguments));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.message.back() == '\n') {
      EXPECT_EQ(run.err, c.message) << "one plain line";
    }
    // A refused run prints nothing on standard output, summary included.
    EXPECT_EQ(run.out, "");
  }
  // Only the case with --radius abc names this file, and its refusal must come before the file is
  // opened.
  EXPECT_FALSE(std::ifstream(untouched).good());
}

// Each generator's cap on the count, named with the option or the file's line and the cap, an
// eager generator's with the lazy one's beside it, wherever the count comes
// from; and what lazy media cannot go with.
TEST(PhotonsimBatch, RefusesACountPastItsGeneratorsCapAndBruteForceAmongLazySpheres) {
  const std::string file = Scratch("two_million.toml");
  // Two million scatterers, twice the eager cap of 10^6, given by a file instead of an option.
  std::ofstream(file) << "scatterers = 2000000\nradius = 0.05\n";
  const std::string eager = ": the number of scatterers must be from 0 to 1000000 for the ";
  const std::string lazyBeside = " generator; the lazy generator takes up to 2^53\n";
  // 9007199254740992 is 2^53, the lazy generator's cap.
  const std::string lazyRange = ": the number of scatterers must be from 0 to 9007199254740992 for the lazy generator\n";
  const std::string program = "photonsim-batch: ";
  // E.g. with --hold density, 900000 spheres at l = 100 become 1800000 at l = 200 because the
  // volume doubles; 9007199254740993 is 2^53 + 1, and 9223372036854775808 is 2^63, past a signed
  // 64-bit integer.
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--scatterers 1000001", program + "--scatterers 1000001" + eager + "lcg" + lazyBeside},
      {"--generator philox --scatterers 9007199254740992",
       program + "--scatterers 9007199254740992" + eager + "philox" + lazyBeside},
      {"--config " + file, program + "--config: " + file + ":1: scatterers" + eager + "lcg" + lazyBeside},
      {"--sweep scatterers=1000,1000001", program + "--sweep: scatterers = 1000001" + eager + "lcg" + lazyBeside},
      {"--scatterers 900000 --sweep l=100,200 --hold density",
       program + "--sweep: l = 200: --hold density gives 1800000 spheres" + eager + "lcg" + lazyBeside},
      {"--generator lazy --scatterers 9007199254740993", program + "--scatterers 9007199254740993" + lazyRange},
      {"--generator lazy --scatterers -1", program + "--scatterers -1" + lazyRange},
      {"--generator lazy --scatterers 9223372036854775808",
       program + "--scatterers: '9223372036854775808' is not a valid integer value\n"},
      {"--generator lazy --sweep scatterers=1000,9007199254740993",
       program + "--sweep: '9007199254740993' is not held exactly: a sweep's values are doubles, whole only to 2^53\n"},
      {"--generator lazy --search brute", program + "--search brute cannot go with --generator lazy: a lazy medium is "
                                                    "drawn only near the photon, which the grid alone finds\n"},
      {"--seed 3", program + "--seed 3: a seed needs generator philox or lazy: the lcg generator always starts afresh\n"},
      {"--generator lazy --scatterers 2000000000 --lx 10 --ly 10 --l 10",
       program + "--scatterers 2000000000: a lazy medium this dense would hold about 250000000 centres in each of its cells, "
                 "more than 65536: fewer or smaller spheres, or a larger box\n"},
      {"--generator lazy --zd 2",
       program + "--xd 0.00000 --yd 0.00000 --zd 2: a lazy medium takes a direction of length at most 1 (to within "
                 "1e-12 in its square), which keeps its search near the ray; |D|² is 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const BatchRun run = RunBatch(WithFewPaths(c.arguments));
    EXPECT_EQ(run.status, 2);
    // Compared whole: each refusal is the one line and nothing else.
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

// What the eager caps refuse, lazy media take, up to the cap of 2^53: a
// box of 10^6 on a side holds 2^53 spheres of radius 2.5 at n R^3 = 0.14.
TEST(PhotonsimBatch, TakesCountsPastTheEagerCapWithLazyMedia) {
  const std::string file = Scratch("two_million.toml");
  std::ofstream(file) << "scatterers = 2000000\nradius = 0.05\n";
  // Two paths keep each run short, at counts the eager generators would refuse.
  const std::string lazy = "--generator lazy --paths 2 ";
  // The same counts that were refused above: the file's 2000000 and the sweep's doubling from
  // 900000 to 1800000; the third case is exactly 2^53, and its cap of 100 scatterings bounds each
  // path's cost.
  const struct {
    std::string arguments;
    std::string summary;
  } cases[] = {
      {lazy + "--config " + file, "paths: 2\n"},
      {lazy + "--scatterers 900000 --radius 0.05 --sweep l=100,200 --hold density",
       "l = 200 (1800000 spheres): 2 paths"},
      {lazy + "--scatterers 9007199254740992 --lx 1e6 --ly 1e6 --l 1e6 --max-scatterings 100", "paths: 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const BatchRun run = RunBatch(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
  }
}

// A path's lazy medium is a function of the seed and its number alone: any
// threads and any slices give the same rows and histogram.
TEST(PhotonsimBatch, GivesTheSameLazyPathsForEveryThreadCountAndSlice) {
  const std::string perPath = Scratch("paths.csv"), histogram = Scratch("histogram.csv");
  const std::string common = "--generator lazy --seed 77 --scatterers 1500 --radius 3 --xd 0.3 --zd 0.9 --per-path " +
                             perPath + " --histogram " + histogram;
  // One thread over all 200 paths is the reference for both the thread count and the slices.
  const BatchRun whole = RunBatch(common + " --paths 200 --threads 1");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> wholeRows = Lines(Slurp(perPath));
  const std::string wholeHistogram = Slurp(histogram);
  ASSERT_EQ(RunBatch(common + " --paths 200 --threads 2").status, 0);
  EXPECT_EQ(Lines(Slurp(perPath)), wholeRows);
  EXPECT_EQ(Slurp(histogram), wholeHistogram);
  std::vector<std::string> rows = {wholeRows[0]};
  // Paths 0 to 69, then 70 to 199, each slice with a thread count different from the reference.
  for (const char* slice : {"--first-path 0 --paths 70 --threads 2", "--first-path 70 --paths 130 --threads 3"}) {
    ASSERT_EQ(RunBatch(common + " " + slice).status, 0) << slice;
    const std::vector<std::string> sliceRows = Lines(Slurp(perPath));
    rows.insert(rows.end(), sliceRows.begin() + 1, sliceRows.end());
  }
  EXPECT_EQ(rows, wholeRows);
  // The summary on standard output is compared, since the rows go to the file.
  EXPECT_NE(Lines(RunBatch(common + " --paths 200 --seed 78").out), Lines(whole.out)) << "another seed, other media";
}

// The name must follow a newline, so a figure on the first line is not found; +3 skips the
// newline, colon and space. Returns -1 when absent, which fails the ASSERT_GT below.
double SummaryFigure(const std::string& summary, const std::string& name) {
  const std::size_t at = summary.find("\n" + name + ": ");
  return at == std::string::npos ? -1 : std::strtod(summary.c_str() + at + name.size() + 3, nullptr);
}

// Ten times the eager cap at about the defaults' density: a path's cost no
// longer grows with N. The free paths are the dilute limit's, 1 / (n pi R^2),
// to about 1 % at this n R^3 of 0.07, within the run's own error; a density
// the cells got wrong would move them by its own share.
TEST(PhotonsimBatch, TracesPathsAmongTenMillionLazySpheresWithTheDiluteLimitsFreePaths) {
  const BatchRun run =
      RunBatch("--generator lazy --scatterers 10000000 --lx 1300 --ly 1300 --l 1300 --paths 200 --threads 2");
  ASSERT_EQ(run.status, 0) << run.err;
  // 1e7 / 1300^3 ≈ 0.00455 spheres per unit volume; times 2.5^3 this gives n R^3 ≈ 0.071.
  const double density = 1e7 / (1300.0 * 1300.0 * 1300.0);
  // The run names no radius, so 2.5 must be the batch's default; 1 / (0.00455 × π × 6.25) ≈ 11.2.
  const double dilute = 1 / (density * std::numbers::pi * 2.5 * 2.5);
  // All 200 paths must reach a wall, so the means are over every path.
  EXPECT_EQ(SummaryFigure(run.out, "means over paths that reached a wall"), 200);
  const double error = SummaryFigure(run.out, "standard error of mean free path");
  ASSERT_GT(error, 0) << run.out;
  // Tolerance of four standard errors plus 2 % of the dilute value: with an error of 0.1, 0.4 +
  // 0.22 ≈ 0.62.
  EXPECT_NEAR(SummaryFigure(run.out, "mean free path"), dilute, 4 * error + 0.02 * dilute) << run.out;
}

// With radius 0 and a direction a little longer than 1 the first two paths
// run straight through; the third grazes a scatterer and divides by zero.
TEST(PhotonsimBatch, TracesPathsAtTheOverflowBoundsToTheirEnd) {
  // Cavity sizes at the accepted bound of 1e100, with spheres of radius 1e99; only the exit status
  // is checked.
  const BatchRun run = RunBatch("--lx 1e100 --ly 1e100 --l 1e100 --radius 1e99 --scatterers 30 --paths 20");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(PhotonsimBatch, AFailingPathEndsTheRunWithStatus1AndCompleteFiles) {
  const std::string perPath = Scratch("failing.csv"), histogram = Scratch("histogram.csv");
  const BatchRun run = RunBatch("--radius 0 --zd 1.0001 --paths 5 --per-path " + perPath + " --histogram " + histogram);
  // Status 1 sets a failed path apart from the status 2 given to refused input.
  EXPECT_EQ(run.status, 1);
  // Paths count from 0, so path 2 is the third.
  EXPECT_NE(run.err.find("path 2: Floating point division by zero"), std::string::npos) << run.err;
  // The summary covers only the two paths that finished, 0 and 1.
  EXPECT_NE(run.out.find("paths: 2\n"), std::string::npos) << run.out;
  const std::vector<std::string> rows = Lines(Slurp(perPath));
  ASSERT_EQ(rows.size(), 3u);
  // The header and the rows of paths 0 and 1; the last row is path 1.
  EXPECT_EQ(rows[2].substr(0, 2), "1,");
  const std::vector<std::string> bins = Lines(Slurp(histogram));
  ASSERT_EQ(bins.size(), 101u);
  // Both finished paths lie in bin 19, 95 to 100, with count 2, both transmitted, none reflected
  // or on the sides.
  EXPECT_EQ(bins[19], "19,95,100,2,2,0,0");
}

TEST(PhotonsimBatch, ABadSecondFileLeavesTheFirstUntouched) {
  const std::string perPath = Scratch("kept.csv");
  // Earlier content that a refused run must leave as it is.
  std::ofstream(perPath) << "earlier results\n";
  const BatchRun run = RunBatch(WithFewPaths("--per-path " + perPath + " --histogram /nonexistent-dir/h.csv"));
  EXPECT_EQ(run.status, 2);
  // The second file fails to open and the run is refused before the first file is opened for
  // writing.
  EXPECT_EQ(Slurp(perPath), "earlier results\n");
}

}  // namespace
}  // namespace photonsim
