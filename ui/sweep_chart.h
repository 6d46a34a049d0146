#pragma once

#include <QChartView>
#include <cstdint>
#include <vector>

#include "simulation/files/sweep_table.h"

namespace photonsim {

// The share a slab infinite sideways transmits in the diffusion theory of
// the dilute limit (Durian, Phys. Rev. E 50, 857, 1994):
// T = (l + z_e) / (L + 2 z_e), z_e = 0.7104 l, l the mean free path.
double DiffusionTransmission(double length, double meanFreePath);

// The names the sweep chart's curves go by.
inline constexpr char TransmittedCurve[] = "T";
inline constexpr char ReflectedCurve[] = "R";
inline constexpr char TheoryCurve[] = "T theory";
inline constexpr char PathLengthCurve[] = "length";
inline constexpr char TrappedCurve[] = "trapped";
inline constexpr char FreePathCurve[] = "free path / \u2113";

// The chart's settings, as the distribution chart's, and no curve yet.
void SetUpSweepChart(QChartView& chart);

// The points of a sweep of L: the transmitted and reflected shares and, on
// an axis of its own, the mean path length, each with its standard error;
// the theory's T for `meanFreePath` beside them where `theoryApplies`. The
// L axis is logarithmic for a geometric sweep.
void PlotLengthSweep(QChart& chart, const std::vector<std::vector<SweepCell>>& rows, bool geometric,
                     double meanFreePath, bool theoryApplies);

// The points of a sweep of the number of spheres against n R^3: the trapped
// share and, on an axis of its own, the mean free path over the dilute
// limit's, each with its standard error.
void PlotDensitySweep(QChart& chart, const std::vector<std::vector<SweepCell>>& rows, bool geometric);

}  // namespace photonsim
