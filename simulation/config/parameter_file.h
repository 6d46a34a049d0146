#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simulation/config/parameter_list.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim {

// One key of a parameter file, its value as the option's text ("2.5",
// "philox", "length:1% lost:0.01"), and the line it stands on.
struct ParameterSetting {
  const ParameterInfo* parameter = nullptr;
  std::string text;
  long line = 0;
};

// Reads a parameter file in TOML, one key of ParameterList() a line at the
// top level. Every value is checked alone, as its option is, the count of
// scatterers against the widest cap of any generator; `source` names
// the file in the messages. Throws SimulationError "SOURCE:LINE: KEY: why"
// for an unknown key, a value of the wrong type or out of range, and
// "SOURCE:LINE:COLUMN: why" for text that is not TOML.
std::vector<ParameterSetting> ReadParameterFile(std::string_view text, const std::string& source);

// Checks the values of a parameter file against one another, the keys it
// leaves out at their defaults, as the runners check their options: a seed
// only with generator philox or lazy, the count held to the generator's cap,
// a direction of length above 0, the source on the face, a lazy medium that
// can be drawn, the last path's number within 64 bits. Throws SimulationError
// "SOURCE:LINE: KEY: why", KEY the first of the keys at fault that the file
// gives. A setting of line 0 is given beside the file (an option on the
// command line, a keyword): it is checked with the file's, but a fault at it,
// or a value of it that fails alone, is left to the front end that took it,
// which names it in its own words.
void CheckSettingsTogether(const std::vector<ParameterSetting>& settings, const std::string& source);

// The parameters and the run's options as a parameter file: every key of
// ParameterList() with a value (the seed only with a generator it keys,
// until only with targets, the source's and the absorption's only when not
// the defaults), the numbers in the shortest form that reads back to the
// same bits.
std::string ParameterFileText(const Parameters& parameters, const RunOptions& run);

// The whole of a file; throws SimulationError naming it when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace photonsim
