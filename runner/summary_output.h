#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "simulation/run/run.h"

namespace photonsim::batch {

// The run's figures, one "name: value" line each.
void WriteSummary(std::ostream& out, const RunSummary& summary);
// Each precision target's error at the end, whether it is met, and what ended
// the run.
void WritePrecision(std::ostream& out, const std::vector<PrecisionTarget>& targets, const RunSummary& summary,
                    const std::string& stoppedBy);

// One line for a point of a sweep, after its name: "l = 200: 100001 paths,
// mean path length 412.3 ± 1.2, transmitted 0.53 ± 0.0016, trapped share 0".
void WriteSweepLine(std::ostream& out, const std::string& point, const RunSummary& summary);

}  // namespace photonsim::batch
