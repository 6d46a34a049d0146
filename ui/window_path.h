#pragma once

#include <cstdint>

#include "simulation/medium/random_source.h"
#include "simulation/medium/scatterer_grid.h"
#include "simulation/numbers/vec3.h"
#include "simulation/parameters/parameters.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/simulation_state.h"

namespace photonsim {

// The window's paths as the runners trace theirs: the photon of the source,
// drawn right after the medium, and steps under the medium's absorption.

// The photon of the state's new medium enters as `parameters`' source has
// it, its draws taken from the state's generator after the medium's; returns
// whether it enters inside a sphere, which its first step then meets cut flat
// by the face.
bool EnterPhoton(SimulationState& state, const Parameters& parameters);

// The state's next step, PhotonStep under `absorption`, or the reflection off
// the cut sphere the photon entered in; what a failing step changed stays.
StepResult StepPath(SimulationState& state, const Absorption& absorption, bool offCutSphere, const ScattererGrid* grid);

// Where path `path` of a run whose media are drawn from `origin` on enters.
Vec3 EntryOfPath(const Parameters& parameters, RandomSource origin, std::int64_t path);

}  // namespace photonsim
