#pragma once

#include <cstdint>
#include <string>

#include "simulation/set_up.h"

namespace photonsim::batch {

enum class SearchMethod { Grid, Brute };

struct BatchOptions {
  ParameterTexts texts;
  std::int64_t paths = 100001;  // a full automatic run with the default limit
  std::string histogramFile;    // empty: none; "-": standard output
  std::string perPathFile;
  int threads = 1;
  SearchMethod search = SearchMethod::Grid;
};

inline constexpr int ExitRunFailed = 1;
inline constexpr int ExitBadInput = 2;

// The outcome of reading the command line: options to run with, or an exit
// status (help shown, or an error already reported on standard error).
struct ParsedCommandLine {
  BatchOptions options;
  bool run = false;
  int exitStatus = 0;
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace photonsim::batch
