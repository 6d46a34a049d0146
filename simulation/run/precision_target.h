#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulation/run/run_summary.h"

namespace photonsim {

// The means a run can be asked to estimate to a precision.
enum class EstimatedMean { Length, Scatterings, FreePath, Transmitted, Reflected, Lost, Absorbed };

// "length:0.1%" or "transmitted:0.001": a mean and the standard error wanted
// for it, relative to the mean or absolute.
struct PrecisionTarget {
  EstimatedMean mean = EstimatedMean::Length;
  double standardError = 0.0;  // a fraction of the mean when relative
  bool relative = false;
  std::string text;  // as given
};

// The targets are checked after every this many paths of a run, so that the
// paths traced, and every output, do not depend on threads or ranks.
inline constexpr std::int64_t PathsBetweenPrecisionChecks = 1024;

// Throws SimulationError saying what is wrong with `text`.
PrecisionTarget ParsePrecisionTarget(const std::string& text);
// "length, scatterings, free-path, transmitted, reflected, lost, absorbed".
std::string EstimatedMeanNames();

Estimate EstimateOf(const RunSummary& summary, EstimatedMean mean);
// The standard error in the target's own terms: absolute, or over |mean|;
// NaN while it is not defined.
double ReachedError(const PrecisionTarget& target, const RunSummary& summary);
bool IsMet(const PrecisionTarget& target, const RunSummary& summary);
bool AllMet(const std::vector<PrecisionTarget>& targets, const RunSummary& summary);
// Whether the run may stop after `paths` paths: at a check, with every target met.
bool MayStopAt(const std::vector<PrecisionTarget>& targets, std::int64_t paths, const RunSummary& summary);

// "±0.21% (0.1%)": the error reached beside the target, for progress lines.
std::string ErrorBesideTarget(const PrecisionTarget& target, const RunSummary& summary);

}  // namespace photonsim
