// libFuzzer target: any bytes as a parameter file. Reading must end in the
// settings or in a SimulationError, never in another exception or a crash,
// and every setting it takes is one its option takes under some generator,
// with its line; checked together, the settings are taken or refused naming
// the file and a line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/config/parameter_file.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void Check(std::string_view file) {
  std::vector<ParameterSetting> settings;
  try {
    settings = ReadParameterFile(file, "fuzz.toml");
  } catch (const SimulationError&) {
    return;
  }
  for (const ParameterSetting& setting : settings) {
    if (FaultOfText(*setting.parameter, setting.text, WidestScattererCap())) {
      Fail("a setting its option refuses", setting.text);
    }
    if (setting.line < 1) Fail("a setting without its line", setting.text);
  }
  try {
    CheckSettingsTogether(settings, "fuzz.toml");
  } catch (const SimulationError& error) {
    if (!std::string_view(error.what()).starts_with("fuzz.toml:")) Fail("a refusal without its line", error.what());
  }
}

}  // namespace
}  // namespace photonsim

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photonsim::Check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
