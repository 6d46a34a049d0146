#pragma once

#include "simulation/numbers/simd_target.h"
#include "simulation/parameters/parameters.h"
#include "simulation/state/simulation_state.h"

namespace photonsim {

// The set-up of the window's state; the values it stores are the engine's
// own (ConvertParameters, PlaceCentres).

// Converts the texts one after the other and stores each value as soon as it
// is converted; a failing text leaves the fields after it unchanged.
// `localeSeparator` is accepted as decimal separator besides '.'.
void ReadParameters(SimulationState& state, const ParameterTexts& texts, char localeSeparator = '.');

// Stores the converted parameters in the state's fields.
void StoreParameters(const Parameters& parameters, SimulationState& state);

// Photon to the centre of the incident face, no scatterings yet, a new medium.
void PlacePhotonAndScatterers(SimulationState& state);

// ReadParameters, PlacePhotonAndScatterers, then PathLength := 0.
void SetUpMedium(SimulationState& state, const ParameterTexts& texts, char localeSeparator = '.');

// Fills the first ScattererCount centres with uniform positions in the cavity,
// drawn from RandomSeed. Every target gives the same centres.
void PlaceScatterers(SimulationState& state, SimdTarget target = BestSimdTarget());

}  // namespace photonsim
