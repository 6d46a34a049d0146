#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulation/config/sweep.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/media_source.h"
#include "simulation/path/path_tracer.h"
#include "simulation/run/precision_target.h"

namespace photonsim::batch {

struct BatchOptions {
  ParameterTexts texts;
  // The parameters the set-up page has no field for: the source and the absorption.
  Source source;
  Absorption absorption;
  std::int64_t paths = 100001;  // a full automatic run with the default limit
  std::int64_t firstPath = 0;   // the run traces paths firstPath to firstPath + paths - 1
  std::string histogramFile;    // empty: none; "-": standard output
  std::string perPathFile;
  std::string exitsFile;
  std::string hdf5File;  // empty: none
  // With targets the run stops at the first check where all are met, and
  // `paths` is the most it traces.
  std::vector<PrecisionTarget> until;
  std::string commandLine;  // as typed, quoted for a shell, to be stored with the results
  int threads = 1;
  std::int32_t maxScatterings = DefaultMaxScatterings;
  SearchMethod search = SearchMethod::Grid;
  Generator generator = Generator::Lcg;
  std::uint64_t seed = 0;  // Philox's key
  // One whole run a value of the swept parameter, in place of one run.
  std::optional<Sweep> sweep;
  bool holdDensity = false;    // the number of spheres follows each point's volume
  std::string sweepTableFile;  // empty: none; "-": standard output
};

inline constexpr int ExitRunFailed = 1;
inline constexpr int ExitBadInput = 2;
// A stopped run's exit status is this plus the signal's number, as a shell reports it.
inline constexpr int ExitStoppedBySignal = 128;

// The outcome of reading the command line: options to run with, or an exit
// status (help shown, or an error already reported on standard error).
struct ParsedCommandLine {
  BatchOptions options;
  bool run = false;
  int exitStatus = 0;
};

// `program` names the executable in the help text.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& program = "photonsim-batch");

// The options and values of a parameter that describes no medium, as the
// user gave them: "--lx -100", or "--xd 0 --yd 0 --zd 0".
std::string OptionsOf(ParameterField field, const ParameterTexts& texts);

}  // namespace photonsim::batch
