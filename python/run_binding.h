#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "python/result.h"
#include "python/run_call.h"
#include "simulation/run/run_summary.h"

namespace photonsim::python {

// What run() returns, with the engine's summary it was made from.
struct TracedRun {
  Result result;
  RunSummary summary;
};

// Traces the run `setUp` describes, read from `call`, as run() does;
// `progressLabel` heads its progress bar. With the GIL, which it releases
// while the paths are traced.
TracedRun TraceRun(const RunCall& call, const RunSetUp& setUp, const std::string& progressLabel = {});

// photonsim.run.
void DefineRun(pybind11::module_& module);

}  // namespace photonsim::python
