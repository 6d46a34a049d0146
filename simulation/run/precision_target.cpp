/*
 * Parses "MEAN:ERROR" precision targets and judges a run summary against them.
 * ParsePrecisionTarget splits the text at its first colon, looks the mean up in the name table and
 * reads the error, dividing a value with a trailing % by 100 so that relative targets hold a
 * fraction. EstimateOf picks the summary's estimate for a mean, and ReachedError puts its standard
 * error in the target's terms. IsMet, AllMet and MayStopAt build on ReachedError in turn, and
 * ErrorBesideTarget formats the reached and the wanted error for display.
 */
#include "simulation/run/precision_target.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// MeanNamed searches this table in order, and EstimatedMeanNames lists the names in the same
// order.
constexpr std::pair<const char*, EstimatedMean> Names[] = {
    {"length", EstimatedMean::Length},       {"scatterings", EstimatedMean::Scatterings},
    {"free-path", EstimatedMean::FreePath},  {"transmitted", EstimatedMean::Transmitted},
    {"reflected", EstimatedMean::Reflected}, {"lost", EstimatedMean::Lost},
    {"absorbed", EstimatedMean::Absorbed},
};

SimulationError NotATarget(const std::string& text, const std::string& reason) {
  return SimulationError("'" + text + "' is not a precision target: " + reason);
}

// Linear, case-sensitive search: "Length" or an empty name gives nullopt.
std::optional<EstimatedMean> MeanNamed(std::string_view name) {
  for (const auto& [text, mean] : Names) {
    if (name == text) return mean;
  }
  return std::nullopt;
}

// Three significant digits: enough to watch an error fall.
std::string Rounded(double value) {
  char text[32];
  // General format with three significant digits switches to an exponent for large values, e.g.
  // 12345 gives "1.23e+04"; 32 characters hold any such text.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3).ptr;
  return std::string(text, end);
}

}  // namespace

std::string EstimatedMeanNames() {
  std::string names;
  // Joins the names with ", ", leaving the separator out before the first.
  for (const auto& name : Names) names += (names.empty() ? "" : ", ") + std::string(name.first);
  return names;
}

PrecisionTarget ParsePrecisionTarget(const std::string& text) {
  // Only the first colon splits, so "length:0.1:2" reads "0.1:2" as the error, which fails the
  // check that from_chars consumed every character.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    throw NotATarget(text, "write MEAN:ERROR, as length:0.1% or transmitted:0.001");
  }
  const std::optional<EstimatedMean> mean = MeanNamed(std::string_view(text).substr(0, colon));
  if (!mean) throw NotATarget(text, "the mean must be one of " + EstimatedMeanNames());
  std::string_view error = std::string_view(text).substr(colon + 1);
  // One trailing % is removed; "length:%" leaves an empty error, which from_chars rejects.
  const bool relative = !error.empty() && error.back() == '%';
  if (relative) error.remove_suffix(1);
  double value = 0.0;
  const auto [end, fault] = std::from_chars(error.data(), error.data() + error.size(), value);
  // !(value > 0.0) also rejects NaN, and isfinite rejects a parsed "inf".
  if (fault != std::errc() || end != error.data() + error.size() || !std::isfinite(value) || !(value > 0.0)) {
    throw NotATarget(text, "the standard error must be a number above 0, with % for one relative to the mean");
  }
  // "length:0.1%" gives a standardError of 0.001, relative; "transmitted:0.001" gives 0.001,
  // absolute.
  return {*mean, relative ? value / 100.0 : value, relative, text};
}

Estimate EstimateOf(const RunSummary& summary, EstimatedMean mean) {
  switch (mean) {
    case EstimatedMean::Length:
      return MeanPathLength(summary);
    case EstimatedMean::Scatterings:
      return MeanScatterings(summary);
    case EstimatedMean::FreePath:
      return MeanFreePath(summary);
    case EstimatedMean::Transmitted:
      return MeanShare(summary, summary.transmitted);
    case EstimatedMean::Reflected:
      return MeanShare(summary, summary.reflected);
    case EstimatedMean::Lost:
      return MeanShare(summary, summary.lost);
    // Absorbed, and any value outside the listed cases, reach the final return.
    case EstimatedMean::Absorbed:
      break;
  }
  return MeanShare(summary, summary.absorbed);
}

double ReachedError(const PrecisionTarget& target, const RunSummary& summary) {
  const Estimate estimate = EstimateOf(summary, target.mean);
  // A relative target divides by |mean|: mean 2.0 with error 0.004 gives 0.002, shown as 0.2%. A
  // zero mean gives infinity or NaN, and neither passes IsMet.
  return target.relative ? estimate.standardError / std::fabs(estimate.mean) : estimate.standardError;
}

bool IsMet(const PrecisionTarget& target, const RunSummary& summary) {
  // NaN (too few paths, or a relative error of a zero mean) is never met.
  return ReachedError(target, summary) <= target.standardError;
}

bool AllMet(const std::vector<PrecisionTarget>& targets, const RunSummary& summary) {
  for (const PrecisionTarget& target : targets) {
    if (!IsMet(target, summary)) return false;
  }
  return true;
}

bool MayStopAt(const std::vector<PrecisionTarget>& targets, std::int64_t paths, const RunSummary& summary) {
  // With no targets the run never stops early, and stopping happens only at a multiple of 1024
  // counted paths, so targets first met at 1500 paths end the run at 2048 if they still hold.
  return !targets.empty() && paths % PathsBetweenPrecisionChecks == 0 && AllMet(targets, summary);
}

std::string ErrorBesideTarget(const PrecisionTarget& target, const RunSummary& summary) {
  const double reached = ReachedError(target, summary);
  // Relative errors are held as fractions and shown as percentages: 0.0021 becomes "0.21%". An
  // undefined error shows as "?".
  const auto shown = [&target](double error) {
    if (std::isnan(error)) return std::string("?");
    return target.relative ? Rounded(error * 100.0) + "%" : Rounded(error);
  };
  return "±" + shown(reached) + " (" + shown(target.standardError) + ")";
}

}  // namespace photonsim
