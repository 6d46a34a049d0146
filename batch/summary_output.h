#pragma once

#include <ostream>

#include "simulation/run.h"

namespace photonsim::batch {

// The run's figures, one "name: value" line each.
void WriteSummary(std::ostream& out, const RunSummary& summary);

}  // namespace photonsim::batch
