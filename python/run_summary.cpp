#include "python/run_summary.h"

#include <pybind11/numpy.h>

#include "simulation/flight_histogram.h"

namespace photonsim::python {

void AddHistogramTo(Result& result, const RunSummary& summary, double cavityL) {
  py::array_t<double> edges(HistogramBins + 1);
  auto edge = edges.mutable_unchecked<1>();
  // Index i is the engine's bin i + 1, the open interval between edges i and i + 1.
  for (int i = 0; i < HistogramBins; ++i) edge(i) = BinLowerBound(i + 1, cavityL);
  edge(HistogramBins) = BinUpperBound(HistogramBins, cavityL);
  const FaceHistograms histograms = HistogramsOf(summary);
  const auto array = [](const FlightHistogram& bins) { return py::array_t<double>(HistogramBins, bins.data()); };
  result.Set("histogram", array(histograms.total));
  result.Set("transmitted_histogram", array(histograms.transmitted));
  result.Set("reflected_histogram", array(histograms.reflected));
  result.Set("sides_histogram", array(histograms.sides));
  result.Set("bin_edges", edges);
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

}  // namespace

Result SummaryOf(const RunSummary& summary, double elapsedSeconds, const std::vector<PrecisionTarget>& targets,
                 const std::string& stoppedBy) {
  Result figures;
  figures.Set("paths", py::int_(summary.paths));
  figures.Set("trapped", py::int_(summary.trapped));
  figures.Set("trapped_share", py::float_(TrappedShare(summary)));
  figures.Set("paths_reaching_wall", py::int_(PathsReachingWall(summary)));
  const std::pair<const char*, Estimate> means[] = {
      {"mean_path_length", MeanPathLength(summary)},
      {"mean_scatterings", MeanScatterings(summary)},
      {"mean_free_path", MeanFreePath(summary)},
  };
  for (const auto& [name, estimate] : means) {
    figures.Set(name, py::float_(estimate.mean));
    figures.Set((std::string(name) + "_standard_error").c_str(), py::float_(estimate.standardError));
  }
  const std::pair<const char*, const ShareSums*> shares[] = {{"transmitted", &summary.transmitted},
                                                             {"reflected", &summary.reflected},
                                                             {"lost", &summary.lost},
                                                             {"cut_off", &summary.cutOff}};
  for (const auto& [name, sums] : shares) {
    const Estimate share = MeanShare(summary, *sums);
    figures.Set(("mean_" + std::string(name) + "_share").c_str(), py::float_(share.mean));
    figures.Set(("mean_" + std::string(name) + "_share_standard_error").c_str(), py::float_(share.standardError));
  }
  py::array_t<std::int64_t> onWall(WallCount);
  for (int wall = 0; wall < WallCount; ++wall) onWall.mutable_at(wall) = summary.endsOnWall[wall];
  figures.Set("ended_on_wall", onWall);
  figures.Set("ended_on_no_wall", py::int_(summary.endsOnNoWall));
  figures.Set("unbinned", py::int_(summary.unbinned));
  figures.Set("elapsed_seconds", py::float_(elapsedSeconds));
  const double rate = elapsedSeconds > 0 ? static_cast<double>(summary.paths) / elapsedSeconds : 0.0;
  figures.Set("paths_per_second", py::float_(rate));
  figures.Set("stopped_by", py::str(stoppedBy));
  figures.Set("precision_targets", PrecisionOf(targets, summary));
  return figures;
}

}  // namespace photonsim::python
