/*
 * Sets up a new medium and photon from the texts and steps the photon until it reaches a wall.
 */
#include "simulation/path_trace.h"

#include "simulation/scatterer_grid.h"

namespace photonsim {

PathOutcome TraceNextPath(SimulationState& state, const ParameterTexts& texts, char localeSeparator,
                          ScattererGrid* grid) {
  SetUpMedium(state, texts, localeSeparator);
  // Built after SetUpMedium, so it indexes the new medium.
  if (grid != nullptr) grid->Build(state);
  state.PathDone = false;
  StepResult step;
  do {
    step = PhotonStep(state, grid);
  } while (step.kind != StepKind::WallReached);
  return {state.PathLength, state.ScatterCount, step.point, step.marks, step.histogramBin};
}

}  // namespace photonsim
