/*
 * Fits diffusion theory's exit-time curve to a histogram by weighted least squares with GSL's
 * nonlinear solver. FitDiffusion checks the histogram and settings, picks a window of bins and
 * copies it into a Problem. It starts the solver from the peak's time and a least-squares
 * amplitude, then refits repeatedly, each time weighting bins by the last fit's expected counts,
 * until the solved values stop moving. GSL reaches the model only through the Residuals callback,
 * which keeps any C++ exception in the Problem for the loop to rethrow. Outcome turns the final
 * weighted Jacobian into standard errors, while GslErrorsReturned holds a process-wide lock for
 * the whole fit.
 */
#include "simulation/fit/diffusion_fit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "simulation/numbers/elementary.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Every weight is 1 / max(variance, LeastVariance), so an empty bin, or one expecting 0.2 paths,
// weighs 1 rather than dividing by zero or by a tiny number.
constexpr double LeastVariance = 1;  // one path
constexpr int MostReweightings = 30;
// The weights have settled when no fitted value moves by more than this
// (in the solver's own units, all of order one) between two fits.
constexpr double SettledChange = 1e-9;
constexpr std::size_t MostIterations = 500;
constexpr double StepTolerance = 1e-11;
constexpr double GradientTolerance = 1e-11;
constexpr double CostTolerance = 0;  // GSL's cost test stops too early with a finite-difference Jacobian

// The solver works in values of order one: ln(ℓ* / L), μa L, offset v / L
// and ln(amplitude / paths in the window), each present only if fitted.
struct Layout {
  int size = 1;  // ln(ℓ* / L) is always fitted
  // Index of the value in the solver's vector, or -1 when it is held at its setting.
  int absorption = -1;
  int offset = -1;
  int amplitude = -1;
};

// Slot 0 is ℓ*, and the others are numbered in the order absorption, offset, amplitude. Fitting
// absorption and amplitude only gives size 3, absorption 1, amplitude 2 and offset -1.
Layout LayoutOf(const DiffusionFitSettings& settings) {
  Layout layout;
  if (settings.fitAbsorption) layout.absorption = layout.size++;
  if (settings.fitOffset) layout.offset = layout.size++;
  if (settings.fitAmplitude) layout.amplitude = layout.size++;
  return layout;
}

struct Values {
  double transportMeanFreePath;
  double absorption;
  double offset;
  double amplitude;
};

struct Problem {
  const DiffusionFitSettings& settings;
  Layout layout;
  std::vector<double> edges;   // the window's
  std::vector<double> counts;  // the window's
  double windowPaths = 0;      // the amplitude's unit
  std::exception_ptr failure;  // an exception cannot cross GSL's C frames
};

double At(const gsl_vector* x, int index) { return gsl_vector_get(x, static_cast<std::size_t>(index)); }

// Undoes the solver's scaling. With L = 2, slot 0 = ln 0.5 gives ℓ* = 1, and an absorption slot of
// 0.2 gives μa = 0.1. Values held fixed come straight from the settings, and a fixed amplitude is
// the paths launched.
Values ValuesOf(const Problem& problem, const gsl_vector* x) {
  const DiffusionFitSettings& settings = problem.settings;
  const double L = settings.thickness;
  const Layout& layout = problem.layout;
  return {L * Exp(At(x, 0)), layout.absorption < 0 ? settings.absorption : At(x, layout.absorption) / L,
          layout.offset < 0 ? settings.offset : At(x, layout.offset) * L / settings.speed,
          layout.amplitude < 0 ? settings.launched : problem.windowPaths * Exp(At(x, layout.amplitude))};
}

DiffusionSlab SlabOf(const DiffusionFitSettings& settings, double transportMeanFreePath, double absorption) {
  return {settings.thickness, transportMeanFreePath, absorption, settings.speed, settings.indexRatio};
}

// One expected count per window bin, so its length matches problem.counts, which Residuals relies
// on.
std::vector<double> ExpectedCounts(const Problem& problem, const Values& values) {
  std::vector<double> expected = ExitShares(SlabOf(problem.settings, values.transportMeanFreePath, values.absorption),
                                            problem.settings.face, problem.edges, values.offset);
  for (double& count : expected) count *= values.amplitude;
  return expected;
}

// GSL's residuals: expected minus counted, unweighted (GSL applies √w).
int Residuals(const gsl_vector* x, void* context, gsl_vector* residuals) {
  // The context is the Problem set as function.params in FitDiffusion.
  auto& problem = *static_cast<Problem*>(context);
  try {
    const std::vector<double> expected = ExpectedCounts(problem, ValuesOf(problem, x));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // A non-finite model value stops this evaluation, and FitDiffusion turns GSL_EBADFUNC into a
      // SimulationError.
      if (!std::isfinite(expected[i])) return GSL_EBADFUNC;
      gsl_vector_set(residuals, i, expected[i] - problem.counts[i]);
    }
    return GSL_SUCCESS;
  } catch (...) {
    // FitDiffusion rethrows this after the driver returns, before it looks at GSL's status.
    problem.failure = std::current_exception();
    return GSL_EBADFUNC;
  }
}

void CheckHistogram(const TimeHistogram& histogram) {
  if (histogram.counts.empty() || histogram.edges.size() != histogram.counts.size() + 1) {
    throw SimulationError("A histogram to fit needs one more edge than bins, and at least one bin");
  }
  for (std::size_t i = 0; i < histogram.edges.size(); ++i) {
    // The negated comparison rejects equal edges and NaN, because any comparison with NaN is
    // false.
    if (!std::isfinite(histogram.edges[i]) || (i > 0 && !(histogram.edges[i] > histogram.edges[i - 1]))) {
      throw SimulationError("The histogram's bin edges must be finite and increasing; edge " + std::to_string(i) +
                            " is " + FormatShortest(histogram.edges[i]));
    }
  }
  for (std::size_t i = 0; i < histogram.counts.size(); ++i) {
    if (!(histogram.counts[i] >= 0) || !std::isfinite(histogram.counts[i])) {
      throw SimulationError("The histogram's counts must be finite and not negative; bin " + std::to_string(i) +
                            " holds " + FormatShortest(histogram.counts[i]));
    }
  }
}

// The default window of a transmitting face leaves out every bin that
// begins at or before the unscattered light's time L / v (after the
// offset): in a thin slab that bin holds the ballistic spike e^(-L/ℓ), the
// histogram's peak, which diffusion theory knows nothing of.
FitWindow DefaultWindow(const TimeHistogram& histogram, const DiffusionFitSettings& settings) {
  // Counts the leading bins whose left edge is at or before the ballistic time. A reflecting face
  // skips none.
  std::size_t firstDiffusive = 0;
  if (settings.face == SlabFace::Transmitting) {
    // With L = 1, v = 1 and no offset, every bin whose left edge is ≤ 1 is left out.
    const double ballistic = settings.thickness / settings.speed + settings.offset;
    while (firstDiffusive < histogram.counts.size() && histogram.edges[firstDiffusive] <= ballistic) ++firstDiffusive;
  }
  const auto skipped = static_cast<std::ptrdiff_t>(firstDiffusive);
  const FitWindow window = WindowAroundPeak(
      std::vector<double>(histogram.counts.begin() + skipped, histogram.counts.end()), settings.peakShare);
  // WindowAroundPeak numbers bins within the trimmed counts, so both ends shift back by the bins
  // skipped.
  return {window.firstBin + static_cast<int>(firstDiffusive), window.lastBin + static_cast<int>(firstDiffusive)};
}

FitWindow WindowOf(const TimeHistogram& histogram, const DiffusionFitSettings& settings, int fittedValues) {
  // A window given in the settings gets the same range checks as the default one.
  const FitWindow window = settings.window ? *settings.window : DefaultWindow(histogram, settings);
  const int bins = static_cast<int>(histogram.counts.size());
  if (window.firstBin < 0 || window.lastBin >= bins || window.firstBin > window.lastBin) {
    throw SimulationError("The fit window, bins " + std::to_string(window.firstBin) + " to " +
                          std::to_string(window.lastBin) + ", does not lie in the histogram's " + std::to_string(bins) +
                          " bins");
  }
  // Strictly more bins than fitted values keeps degreesOfFreedom at 1 or more, and Outcome divides
  // by it.
  if (window.lastBin - window.firstBin + 1 <= fittedValues) {
    throw SimulationError("The fit window holds " + std::to_string(window.lastBin - window.firstBin + 1) +
                          " bins; fitting " + std::to_string(fittedValues) + " values needs more");
  }
  return window;
}

void CheckSettings(const DiffusionFitSettings& settings) {
  // When ℓ* has no start, the thickness fills its place so that the other slab values are still
  // checked. The start found from the peak is checked in FitDiffusion.
  CheckDiffusionSlab(
      SlabOf(settings, settings.transportMeanFreePath.value_or(settings.thickness), settings.absorption));
  if (!std::isfinite(settings.offset)) throw SimulationError("The fit's offset must be finite");
  if (!settings.fitAmplitude && !(settings.launched > 0 && std::isfinite(settings.launched))) {
    throw SimulationError("A fit with a fixed amplitude needs the paths launched, positive, not " +
                          FormatShortest(settings.launched));
  }
}

// ℓ*'s start from the peak's time t_p: a slab transmits most at
// t ≈ L² / 6D and reflects most at t ≈ ℓ*² / 6D with a source at depth ℓ*.
double StartingTransportMeanFreePath(const Problem& problem) {
  const DiffusionFitSettings& settings = problem.settings;
  if (settings.transportMeanFreePath) return *settings.transportMeanFreePath;
  // With equal maxima, max_element takes the first one.
  const auto peak = std::max_element(problem.counts.begin(), problem.counts.end());
  const auto bin = static_cast<std::size_t>(peak - problem.counts.begin());
  // The peak bin's midpoint, measured from the offset.
  const double peakTime = (problem.edges[bin] + problem.edges[bin + 1]) / 2 - settings.offset;
  if (!(peakTime > 0)) {
    throw SimulationError("The histogram peaks at " + FormatShortest(peakTime + settings.offset) +
                          ", not after the offset: diffusion theory cannot fit it");
  }
  const double L = settings.thickness;
  // Setting t_p = L² / 6D with D = v ℓ* / 3 gives ℓ* = L² / (2 v t_p), so L = 1, v = 1 and t_p = 5
  // give ℓ* = 0.1. For reflection, t_p = ℓ*² / 6D gives ℓ* = 2 v t_p.
  return settings.face == SlabFace::Transmitting ? L * L / (2 * settings.speed * peakTime)
                                                 : 2 * settings.speed * peakTime;
}

struct GslVector {
  gsl_vector* vector;
  // gsl_vector_calloc zeroes the entries, so any slot not set later starts at 0.
  explicit GslVector(std::size_t size) : vector(gsl_vector_calloc(size)) {
    if (vector == nullptr) throw SimulationError("Out of memory for the fit");
  }
  ~GslVector() { gsl_vector_free(vector); }
  GslVector(const GslVector&) = delete;
  GslVector& operator=(const GslVector&) = delete;
};

struct WorkspaceDeleter {
  void operator()(gsl_multifit_nlinear_workspace* workspace) const { gsl_multifit_nlinear_free(workspace); }
};

// GSL's default error handler aborts the process; with it off, every
// failure comes back as a status, checked here. The handler is the
// process's one, so fits on several threads take turns, and the previous
// handler returns when a fit ends.
class GslErrorsReturned {
 public:
  // turn_ is declared before previous_, so the lock is taken before the handler is switched off.
  // The destructor's body restores the handler before the members are destroyed and the lock is
  // released.
  GslErrorsReturned() : turn_(Turns()), previous_(gsl_set_error_handler_off()) {}
  ~GslErrorsReturned() { gsl_set_error_handler(previous_); }
  GslErrorsReturned(const GslErrorsReturned&) = delete;
  GslErrorsReturned& operator=(const GslErrorsReturned&) = delete;

 private:
  static std::mutex& Turns() {
    static std::mutex turns;
    return turns;
  }
  std::lock_guard<std::mutex> turn_;
  gsl_error_handler_t* previous_;
};

void SetWeights(const std::vector<double>& variances, gsl_vector* weights) {
  // A count of 0 weighs 1, and a count of 400 weighs 1/400.
  for (std::size_t i = 0; i < variances.size(); ++i)
    gsl_vector_set(weights, i, 1 / std::max(variances[i], LeastVariance));
}

// The amplitude's start: the weighted least-squares best for the starting shape.
double StartingAmplitude(const Problem& problem, double transportMeanFreePath) {
  // Minimising Σ w (c − a s)² over a gives a = Σ w c s / Σ w s², with the first fit's weights 1 /
  // max(count, 1). A result that is not positive is rejected, because FitDiffusion takes its
  // logarithm.
  const DiffusionFitSettings& settings = problem.settings;
  const std::vector<double> shares = ExitShares(SlabOf(settings, transportMeanFreePath, settings.absorption),
                                                settings.face, problem.edges, settings.offset);
  double countsTimesShares = 0;
  double sharesSquared = 0;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    const double weight = 1 / std::max(problem.counts[i], LeastVariance);
    countsTimesShares += weight * problem.counts[i] * shares[i];
    sharesSquared += weight * shares[i] * shares[i];
  }
  if (!(sharesSquared > 0) || !(countsTimesShares > 0)) {
    throw SimulationError("Diffusion theory with the starting ℓ* puts no light in the fit window");
  }
  return countsTimesShares / sharesSquared;
}

// The variance is the expected count, floored at one path like the weights, so a bin expecting
// nothing cannot blow the sum up.
double ChiSquared(const std::vector<double>& counts, const std::vector<double>& expected) {
  double sum = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double difference = counts[i] - expected[i];
    sum += difference * difference / std::max(expected[i], LeastVariance);
  }
  return sum;
}

// Compares solver values, which are of order one, so a single absolute threshold serves for every
// slot.
bool Settled(const gsl_vector* before, const gsl_vector* after) {
  for (std::size_t i = 0; i < before->size; ++i) {
    if (std::fabs(gsl_vector_get(after, i) - gsl_vector_get(before, i)) > SettledChange) return false;
  }
  return true;
}

// (Jᵀ W J)⁻¹ from the weighted Jacobian by Cholesky's method, whose only
// call into the C library is sqrt (GSL's own covariance goes through a QR
// decomposition that calls hypot).
std::unique_ptr<gsl_matrix, void (*)(gsl_matrix*)> Covariance(const gsl_matrix* jacobian) {
  // The matrix is bins × fitted values, so the covariance is square in the fitted values.
  const std::size_t size = jacobian->size2;
  std::unique_ptr<gsl_matrix, void (*)(gsl_matrix*)> covariance(gsl_matrix_alloc(size, size), gsl_matrix_free);
  if (covariance == nullptr) throw SimulationError("Out of memory for the fit");
  // Forms JᵀJ. The rows already carry √w, so this is Jᵀ W J.
  gsl_blas_dgemm(CblasTrans, CblasNoTrans, 1.0, jacobian, jacobian, 0.0, covariance.get());
  // The decomposition fails unless the matrix is positive definite, for example when a fitted
  // value does not change the curve at all.
  if (gsl_linalg_cholesky_decomp1(covariance.get()) != GSL_SUCCESS ||
      gsl_linalg_cholesky_invert(covariance.get()) != GSL_SUCCESS) {
    throw SimulationError("The histogram does not determine the fitted values: their covariance is singular");
  }
  return covariance;
}

DiffusionFit Outcome(const Problem& problem, const gsl_vector* x, const gsl_matrix* jacobian, const FitWindow& window) {
  const auto covariance = Covariance(jacobian);
  const Values values = ValuesOf(problem, x);
  DiffusionFit fit;
  fit.window = window;
  // Bins in the window minus fitted values, at least 1 by WindowOf.
  fit.degreesOfFreedom = static_cast<int>(problem.counts.size()) - problem.layout.size;
  fit.chiSquared = ChiSquared(problem.counts, ExpectedCounts(problem, values));
  fit.reducedChiSquared = fit.chiSquared / fit.degreesOfFreedom;
  // Errors are only widened, never narrowed: χ²/dof = 4 doubles them (√4), and χ²/dof = 0.5 leaves
  // them as they are.
  const double widening = std::max(1.0, fit.reducedChiSquared);
  const auto error = [&](int index) {
    return index < 0 ? 0.0
                     : std::sqrt(gsl_matrix_get(covariance.get(), static_cast<std::size_t>(index),
                                                static_cast<std::size_t>(index)) *
                                 widening);
  };
  const DiffusionFitSettings& settings = problem.settings;
  const double L = settings.thickness;
  // Because ℓ* = L e^x, a change dx gives dℓ* = ℓ* dx. The amplitude's error follows the same rule
  // through its logarithm.
  fit.transportMeanFreePath = {values.transportMeanFreePath, values.transportMeanFreePath * error(0)};
  // D = v ℓ* / 3 is linear in ℓ*, so its error scales the same way.
  fit.diffusionConstant = {settings.speed * values.transportMeanFreePath / 3,
                           settings.speed * fit.transportMeanFreePath.standardError / 3};
  // Slots held fixed have index -1, for which error gives 0. Both these errors undo the scaling in
  // ValuesOf.
  fit.absorption = {values.absorption, error(problem.layout.absorption) / L};
  fit.offset = {values.offset, error(problem.layout.offset) * L / settings.speed};
  fit.amplitude = {values.amplitude, values.amplitude * error(problem.layout.amplitude)};
  return fit;
}

}  // namespace

DiffusionFit FitDiffusion(const TimeHistogram& histogram, const DiffusionFitSettings& settings) {
  CheckHistogram(histogram);
  CheckSettings(settings);
  const Layout layout = LayoutOf(settings);
  const FitWindow window = WindowOf(histogram, settings, layout.size);
  // The edges slice runs one past the last bin, so it holds one more entry than the counts.
  Problem problem{
      settings,
      layout,
      std::vector<double>(histogram.edges.begin() + window.firstBin, histogram.edges.begin() + window.lastBin + 2),
      std::vector<double>(histogram.counts.begin() + window.firstBin, histogram.counts.begin() + window.lastBin + 1),
      0,
      nullptr};
  // The amplitude is solved as ln(amplitude / windowPaths), so a curve holding about the window's
  // paths starts near 0.
  for (const double count : problem.counts) problem.windowPaths += count;
  if (!(problem.windowPaths > 0)) throw SimulationError("The fit window holds no paths");

  const GslErrorsReturned errorsReturned;
  const std::size_t bins = problem.counts.size();
  const std::size_t size = static_cast<std::size_t>(layout.size);
  GslVector x(size);
  const double startingPath = StartingTransportMeanFreePath(problem);
  // A start from the peak's time can be out of range even when the settings pass their own check.
  CheckDiffusionSlab(SlabOf(settings, startingPath, settings.absorption));
  gsl_vector_set(x.vector, 0, Log(startingPath / settings.thickness));
  if (layout.absorption >= 0)
    gsl_vector_set(x.vector, static_cast<std::size_t>(layout.absorption), settings.absorption * settings.thickness);
  if (layout.offset >= 0) {
    gsl_vector_set(x.vector, static_cast<std::size_t>(layout.offset),
                   settings.offset * settings.speed / settings.thickness);
  }
  if (layout.amplitude >= 0) {
    gsl_vector_set(x.vector, static_cast<std::size_t>(layout.amplitude),
                   Log(StartingAmplitude(problem, startingPath) / problem.windowPaths));
  }

  // Levenberg–Marquardt steps. No Jacobian callback is given, so GSL takes central differences of
  // Residuals.
  gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
  parameters.trs = gsl_multifit_nlinear_trs_lm;
  parameters.fdtype = GSL_MULTIFIT_NLINEAR_CTRDIFF;
  // The normal equations by Cholesky: a few well-scaled values, and no hypot from the C library.
  parameters.solver = gsl_multifit_nlinear_solver_cholesky;
  const std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceDeleter> workspace(
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, bins, size));
  if (workspace == nullptr) throw SimulationError("Out of memory for the fit");
  // Value-initialisation leaves df and fvv null, which is what makes GSL differentiate
  // numerically.
  gsl_multifit_nlinear_fdf function{};
  function.f = Residuals;
  function.n = bins;
  function.p = size;
  function.params = &problem;

  GslVector weights(bins);
  // The first fit weighs each bin by 1 / max(count, 1).
  SetWeights(problem.counts, weights.vector);
  DiffusionFit fit;
  int iterations = 0;
  bool settled = false;
  int status = GSL_SUCCESS;
  // At most MostReweightings passes. Each pass refits from the last position with weights from the
  // last fit's expected counts.
  for (int fits = 0; fits < MostReweightings && !settled; ++fits) {
    int reason = 0;
    // winit resets the solver at x with the current weights, so every pass is a fresh solve.
    status = gsl_multifit_nlinear_winit(x.vector, weights.vector, &function, workspace.get());
    if (status == GSL_SUCCESS) {
      status = gsl_multifit_nlinear_driver(MostIterations, StepTolerance, GradientTolerance, CostTolerance, nullptr,
                                           nullptr, &reason, workspace.get());
    }
    // A stored exception takes precedence, so its own message reaches the caller rather than the
    // generic one below.
    if (problem.failure) std::rethrow_exception(problem.failure);
    if (status == GSL_EBADFUNC) throw SimulationError("The fit strayed to values where diffusion theory is not finite");
    iterations += static_cast<int>(gsl_multifit_nlinear_niter(workspace.get()));
    // A refit that starts at its optimum (the weights hardly changed) finds no step that lowers the cost,
    // which GSL's driver reports as running out of iterations: that is settling too.
    if (fits > 0 && status == GSL_EMAXITER && reason == GSL_ENOPROG) status = GSL_SUCCESS;
    const gsl_vector* position = gsl_multifit_nlinear_position(workspace.get());
    // Settling needs a second pass at least, and compares where the pass started with where it
    // ended.
    settled = fits > 0 && Settled(x.vector, position);
    // x carries the position to the next pass and to Outcome.
    gsl_vector_memcpy(x.vector, position);
    SetWeights(ExpectedCounts(problem, ValuesOf(problem, x.vector)), weights.vector);
  }
  // The Jacobian is the one at the last pass's final position, weighted by that pass's weights.
  fit = Outcome(problem, x.vector, gsl_multifit_nlinear_jac(workspace.get()), window);
  fit.iterations = iterations;
  // After the last pass without settling, the values are still returned, only marked unconverged.
  fit.converged = settled && status == GSL_SUCCESS;
  return fit;
}

// Rebuilds the slab from the fitted ℓ* and μa, with thickness, speed and index ratio from the
// settings.
DiffusionSlab FittedSlab(const DiffusionFit& fit, const DiffusionFitSettings& settings) {
  return SlabOf(settings, fit.transportMeanFreePath.value, fit.absorption.value);
}

std::vector<double> FittedCounts(const DiffusionFit& fit, const DiffusionFitSettings& settings,
                                 const std::vector<double>& edges) {
  // The same computation as ExpectedCounts, but over any edges, for example finer bins for drawing
  // the fitted curve.
  std::vector<double> counts = ExitShares(FittedSlab(fit, settings), settings.face, edges, fit.offset.value);
  for (double& count : counts) count *= fit.amplitude.value;
  return counts;
}

}  // namespace photonsim
