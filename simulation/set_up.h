#pragma once

#include <cstdint>
#include <string>

#include "simulation/simd_target.h"
#include "simulation/simulation_state.h"

namespace photonsim {

// The nine texts of the set-up page, with the page's defaults.
struct ParameterTexts {
  std::string scatterers = "4000";         // Edit7, "# of Scatterer"
  std::string radius = "2.5";              // Edit8, "Radiu of Scatterer"
  std::string lx = "100";                  // Edit9, "Lx:"
  std::string ly = "100";                  // Edit10, "Ly :"
  std::string l = "100";                   // Edit11, "L :"
  std::string xd = "0.00000";              // Edit12, "XD:"
  std::string yd = "0.00000";              // Edit13, "YD:"
  std::string zd = "1.00000";              // Edit14, "ZD:"
  std::string monteCarloSteps = "100000";  // Edit17, "Number of Monto Carlo Step"
};

// Converts the texts one after the other and stores each value as soon as it
// is converted; a failing text leaves the fields after it unchanged.
// `localeSeparator` is accepted as decimal separator besides '.'.
void ReadParameters(SimulationState& state, const ParameterTexts& texts, char localeSeparator = '.');

// Photon to the centre of the incident face, no scatterings yet, a new medium.
void PlacePhotonAndScatterers(SimulationState& state);

// ReadParameters, PlacePhotonAndScatterers, then PathLength := 0.
void SetUpMedium(SimulationState& state, const ParameterTexts& texts, char localeSeparator = '.');

// PlaceScatterers draws x, y and z of each centre.
inline constexpr std::uint64_t RandomDrawsPerScatterer = 3;

// Fills the first ScattererCount centres with uniform positions in the cavity.
// Every target gives the same centres.
void PlaceScatterers(SimulationState& state, SimdTarget target = BestSimdTarget());

}  // namespace photonsim
