#pragma once

#include <optional>
#include <vector>

#include "simulation/fit/diffusion_slab.h"
#include "simulation/fit/fit_window.h"

namespace photonsim {

// A histogram of exit times (or path lengths): bin i holds counts[i] paths
// between edges[i] and edges[i + 1].
struct TimeHistogram {
  std::vector<double> edges;
  std::vector<double> counts;
};

// What a fit of diffusion theory to a histogram is told. The slab's
// thickness, speed and index ratio are known; ℓ* and μa are fitted, the
// offset (light arriving late by a fixed time) and the amplitude (the paths
// the curve stands for) as chosen.
struct DiffusionFitSettings {
  SlabFace face = SlabFace::Transmitting;
  double thickness = 0;
  double speed = 1;                               // 1 for path lengths, c / n for times
  double indexRatio = 1;                          // n_inside / n_outside
  bool fitAbsorption = true;                      // else μa stays at `absorption`
  bool fitOffset = false;                         // else the offset stays at `offset`
  bool fitAmplitude = true;                       // else the amplitude is `launched`
  double absorption = 0;                          // μa's start, or its fixed value
  double offset = 0;                              // the offset's start, or its fixed value
  double launched = 0;                            // paths launched: the amplitude when it is not fitted
  std::optional<double> transportMeanFreePath{};  // ℓ*'s start; by default from the peak's time
  // By default WindowAroundPeak(counts, peakShare) over the bins after the
  // unscattered light's: for a transmitting face those from the first that
  // begins after L / v + offset, for a reflecting face all.
  std::optional<FitWindow> window{};
  double peakShare = 0.01;
};

// A fitted value and its standard error (0 for a value held fixed).
struct FittedValue {
  double value = 0;
  double standardError = 0;
};

// The fit's outcome. Standard errors come from the covariance (Jᵀ W J)⁻¹ at
// the fit with Poisson weights, widened by √(χ²/dof) when χ²/dof > 1 (a
// model that misses the data by more than the counts' noise): Poisson
// noise is the least uncertainty there is.
struct DiffusionFit {
  FittedValue transportMeanFreePath;  // ℓ*
  FittedValue diffusionConstant;      // D = v ℓ* / 3
  FittedValue absorption;             // μa, per unit length
  FittedValue offset;
  FittedValue amplitude;  // paths launched the fitted curve stands for
  double chiSquared = 0;  // Σ (count - expected)² / expected over the window
  int degreesOfFreedom = 0;
  double reducedChiSquared = 0;
  FitWindow window;
  int iterations = 0;  // the solver's, over all reweightings
  // GSL's solver met its tolerances and the weights settled; otherwise the
  // values are the last fit's, to be shown as unconverged.
  bool converged = false;
};

// Fits diffusion theory to `histogram` by weighted least squares with GSL's
// trust-region solver (Levenberg-Marquardt, gsl_multifit_nlinear). Each
// bin's expected count is amplitude × ExitShare over the bin; its weight is
// 1 / expected count (Poisson), found by refitting with the weights of the
// last fit until they settle, which makes the fit Poisson's maximum
// likelihood wherever a bin expects a path or more. The first fit weighs
// each bin by 1 / count. Empty bins in the
// window are fitted like the others (count 0, weight from the model); an
// expected count below one path weighs as one path, so that a nearly empty
// bin cannot outweigh the rest. Throws SimulationError for a histogram that
// cannot be fitted: edges not finite and increasing, a count negative or
// not finite, no paths, a window out of range or with no more bins than
// fitted values, a slab value out of range.
DiffusionFit FitDiffusion(const TimeHistogram& histogram, const DiffusionFitSettings& settings);

// The slab of a fit, for drawing its curve: ExitShares(FittedSlab(...),
// face, edges, fit.offset.value) × fit.amplitude.value are the expected
// counts in the bins between `edges`.
DiffusionSlab FittedSlab(const DiffusionFit& fit, const DiffusionFitSettings& settings);
std::vector<double> FittedCounts(const DiffusionFit& fit, const DiffusionFitSettings& settings,
                                 const std::vector<double>& edges);

}  // namespace photonsim
