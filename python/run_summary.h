#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "python/result.h"
#include "simulation/run/run.h"

namespace photonsim::python {

// The histogram (100 counts), its bin_edges (101) for a cavity's L, and the
// summary: the batch runner's figures, with the run's time, what ended it
// (stopped_by) and each precision target's error (precision_targets).
void AddHistogramTo(Result& result, const RunSummary& summary, double cavityL);
// The histograms alone, each bin the exact sum of the exits' shares rounded once.
void AddFaceHistogramsTo(Result& result, const RunSummary& summary);
// absorption and sphere_reflectivity: what the paths were traced with.
void AddAbsorptionTo(Result& result, const Absorption& absorption);
Result SummaryOf(const RunSummary& summary, double elapsedSeconds, const std::vector<PrecisionTarget>& targets,
                 const std::string& stoppedBy);

}  // namespace photonsim::python
