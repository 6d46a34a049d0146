#include "python/run_summary.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <type_traits>
#include <variant>

#include "simulation/files/run_file.h"
#include "simulation/path/flight_histogram.h"

namespace photonsim::python {

void AddHistogramTo(Result& result, const RunSummary& summary, double cavityL) {
  AddFaceHistogramsTo(result, summary);
  // Index i is the engine's bin i + 1, the open interval between edges i and i + 1.
  const BinEdges bounds = BinEdgesOf(cavityL);
  result.Set("bin_edges", py::array_t<double>(static_cast<py::ssize_t>(bounds.size()), bounds.data()));
}

void AddFaceHistogramsTo(Result& result, const RunSummary& summary) {
  const FaceHistograms histograms = HistogramsOf(summary);
  const auto array = [](const FlightHistogram& bins) { return py::array_t<double>(HistogramBins, bins.data()); };
  result.Set("histogram", array(histograms.total));
  result.Set("transmitted_histogram", array(histograms.transmitted));
  result.Set("reflected_histogram", array(histograms.reflected));
  result.Set("sides_histogram", array(histograms.sides));
}

void AddAbsorptionTo(Result& result, const Absorption& absorption) {
  result.Set("absorption", py::float_(absorption.rate));
  result.Set("sphere_reflectivity", py::float_(absorption.sphereReflectivity));
}

namespace {

// A Result a target: its text, the error reached in its own terms, and whether it is met.
py::tuple PrecisionOf(const std::vector<PrecisionTarget>& targets, const RunSummary& summary) {
  py::tuple entries(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    Result entry;
    entry.Set("target", py::str(targets[i].text));
    entry.Set("reached_error", py::float_(ReachedError(targets[i], summary)));
    entry.Set("met", py::bool_(IsMet(targets[i], summary)));
    entries[i] = py::cast(std::move(entry));
  }
  return entries;
}

// An attribute as Python holds it: a number, a text or a NumPy array.
py::object ValueOf(const AttributeValue& value) {
  return std::visit(
      [](const auto& held) -> py::object {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::vector<std::int64_t>> || std::is_same_v<Held, std::vector<double>>) {
          return py::array_t<typename Held::value_type>(static_cast<py::ssize_t>(held.size()), held.data());
        } else {
          return py::cast(held);
        }
      },
      value);
}

}  // namespace

// The figures a run file stores, by the same names.
Result SummaryOf(const RunSummary& summary, double elapsedSeconds, const std::vector<PrecisionTarget>& targets,
                 const std::string& stoppedBy) {
  Result figures;
  for (const Attribute& figure : SummaryAttributes(summary, elapsedSeconds)) {
    figures.Set(figure.name.c_str(), ValueOf(figure.value));
  }
  figures.Set("stopped_by", py::str(stoppedBy));
  figures.Set("precision_targets", PrecisionOf(targets, summary));
  return figures;
}

}  // namespace photonsim::python
