#include "simulation/path_trace.h"

namespace photonsim {

PathOutcome TraceNextPath(SimulationState& state, const ParameterTexts& texts, char localeSeparator) {
  SetUpMedium(state, texts, localeSeparator);
  state.PathDone = false;
  StepResult step;
  do {
    step = PhotonStep(state);
  } while (step.kind != StepKind::WallReached);
  return {state.PathLength, state.ScatterCount, step.point, step.marks, step.histogramBin};
}

}  // namespace photonsim
