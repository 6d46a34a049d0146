// libFuzzer target: any texts for the set-up page, then what the window can
// do with them: a few Initials, each followed by a bounded number of steps,
// searched by brute force and, on a twin state, with the grid. Every failure
// must be one of the documented messages, no fault may be raised without its
// message, every value left in the state must be finite, and both searches
// must agree bit for bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cfenv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/medium/scatterer_grid.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/set_up.h"

namespace photonsim {
namespace {

constexpr int Initials = 3;
constexpr int FieldCount = 9;
constexpr int StepsPerPath = 64;
// Larger media are set up but not traced: a step searches every scatterer.
constexpr std::int32_t MaxTracedScatterers = 5000;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

// One text a line, nine for each Initial in the page's order; a field an
// Initial's lines do not reach keeps the previous Initial's text. A first
// line "," makes the comma the locale's decimal separator.
struct FuzzInput {
  ParameterTexts initials[Initials];
  char separator = '.';
};

std::string* FieldsOf(ParameterTexts& t, int field) {
  std::string* fields[] = {&t.scatterers, &t.radius, &t.lx, &t.ly, &t.l, &t.xd, &t.yd, &t.zd, &t.pathLimit};
  return fields[field];
}

FuzzInput ParseInput(std::string_view data) {
  std::vector<std::string> lines;
  while (!data.empty() && lines.size() <= FieldCount * Initials) {
    const std::size_t end = data.find('\n');
    lines.emplace_back(data.substr(0, end));
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
  }
  FuzzInput input;
  std::size_t first = 0;
  if (!lines.empty() && lines[0] == ",") {
    input.separator = ',';
    first = 1;
  }
  for (int initial = 0; initial < Initials; ++initial) {
    input.initials[initial] = initial == 0 ? ParameterTexts{} : input.initials[initial - 1];
    for (int field = 0; field < FieldCount; ++field) {
      const std::size_t line = first + static_cast<std::size_t>(initial * FieldCount + field);
      if (line < lines.size()) *FieldsOf(input.initials[initial], field) = lines[line];
    }
  }
  return input;
}

// A message as what() hands it on: up to a NUL in the quoted text.
std::string AsReported(const std::string& message) { return message.substr(0, message.find('\0')); }

bool IsDocumented(const std::string& message, const ParameterTexts& t) {
  std::vector<std::string> documented = {DivisionByZeroMessage, InvalidOperationMessage, OverflowMessage,
                                         IntegerOverflowMessage};
  documented.push_back("'" + t.scatterers + "' is too many scatterers: at most " + std::to_string(MaxScatterers));
  for (const std::string* text : {&t.scatterers, &t.pathLimit})
    documented.push_back("'" + *text + "' is not a valid integer value");
  for (const std::string* text : {&t.radius, &t.lx, &t.ly, &t.l, &t.xd, &t.yd, &t.zd})
    documented.push_back("'" + *text + "' is not a valid floating point value");
  for (const std::string& expected : documented)
    if (message == AsReported(expected)) return true;
  return false;
}

void RequireFinite(const SimulationState& state) {
  const double values[] = {state.ScattererRadius, state.CavityLx, state.CavityLy, state.CavityL, state.DirX,
                           state.DirY,           state.DirZ,     state.PosX,     state.PosY,    state.PosZ,
                           state.PathLength};
  for (double value : values)
    if (!std::isfinite(value)) Finding("a value left infinite or NaN");
  for (double count : state.FlightHistogram)
    if (!std::isfinite(count)) Finding("a histogram count left infinite or NaN");
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void RequireSamePath(const SimulationState& brute, const SimulationState& grid) {
  const double bruteValues[] = {brute.PosX, brute.PosY, brute.PosZ, brute.DirX, brute.DirY, brute.DirZ,
                                brute.PathLength};
  const double gridValues[] = {grid.PosX, grid.PosY, grid.PosZ, grid.DirX, grid.DirY, grid.DirZ, grid.PathLength};
  for (int i = 0; i < 7; ++i)
    if (!SameBits(bruteValues[i], gridValues[i])) Finding("the grid's path differs from the brute force's");
  if (brute.ScatterCount != grid.ScatterCount || brute.PathDone != grid.PathDone ||
      brute.FlightHistogram != grid.FlightHistogram)
    Finding("the grid's path differs from the brute force's");
}

// A fault raised and not turned into its message.
void RequireNoPendingFault() {
  if (std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID) != 0) Finding("a fault raised but not reported");
}

// Runs one command on both states; returns the failure message, empty when
// both succeeded.
template <typename Command>
std::string OnBoth(const ParameterTexts& texts, SimulationState& brute, SimulationState& grid, Command command) {
  std::string failures[2];
  SimulationState* states[2] = {&brute, &grid};
  for (int which = 0; which < 2; ++which) {
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
      command(*states[which], which == 1);
      RequireNoPendingFault();
    } catch (const SimulationError& error) {
      failures[which] = error.what();
      if (failures[which].empty() || !IsDocumented(failures[which], texts))
        Finding("undocumented message: " + failures[which]);
    }
    RequireFinite(*states[which]);
  }
  if (failures[0] != failures[1]) Finding("the searches fail differently: " + failures[0] + " / " + failures[1]);
  RequireSamePath(brute, grid);
  return failures[0];
}

void Run(const FuzzInput& input) {
  SimulationState brute, grid;
  ScattererGrid scattererGrid;
  bool setUpOnce = false;
  for (const ParameterTexts& texts : input.initials) {
    // Initial; a failure leaves the state as far as it got, and stepping is
    // possible once any Initial has succeeded, as in the window.
    const std::string failure = OnBoth(texts, brute, grid, [&](SimulationState& state, bool withGrid) {
      SetUpMedium(state, texts, input.separator);
      state.PathDone = false;
      if (withGrid) scattererGrid.Build(MediumOf(state));
    });
    setUpOnce = setUpOnce || failure.empty();
    if (!setUpOnce || brute.ScattererCount > MaxTracedScatterers) continue;
    for (int step = 0; step < StepsPerPath && !brute.PathDone; ++step) {
      const std::string stepFailure = OnBoth(texts, brute, grid, [&](SimulationState& state, bool withGrid) {
        PhotonStep(state, withGrid ? &scattererGrid : nullptr);
      });
      if (!stepFailure.empty()) break;
    }
  }
}

}  // namespace
}  // namespace photonsim

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photonsim::Run(photonsim::ParseInput(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
