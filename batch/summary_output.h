#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "simulation/run.h"

namespace photonsim::batch {

// The run's figures, one "name: value" line each.
void WriteSummary(std::ostream& out, const RunSummary& summary);
// Each precision target's error at the end, whether it is met, and what ended
// the run.
void WritePrecision(std::ostream& out, const std::vector<PrecisionTarget>& targets, const RunSummary& summary,
                    const std::string& stoppedBy);

}  // namespace photonsim::batch
