/*
 * Draws sweep results on a Qt chart. Each Plot function first empties the chart and reads the
 * table rows into Figures (x, mean, standard error) by column name. It then builds a bottom x
 * axis, logarithmic for geometric sweeps, plus a 0 to 1 share axis on the left and a scaled axis
 * on the right. Scatter points and error bars are attached to those axes, so the axes must exist
 * before the series. SetUpSweepChart sets margins and fonts once, and DiffusionTransmission
 * supplies the optional theory curve.
 */
#include "ui/sweep_chart.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <utility>

#include "simulation/config/sweep.h"
#include "ui/distribution_chart.h"
#include "ui/window_sweep.h"

namespace photonsim {
namespace {

// Durian's extrapolation length over the mean free path.
constexpr double ExtrapolationRatio = 0.7104;
// Points on the theory curve, spaced by RangeValues linearly or geometrically as the sweep was.
constexpr int TheorySamples = 64;
constexpr qreal MarkerSize = 6;
// A bar's caps are this share of the plot's x range wide, each side.
constexpr double CapShare = 0.01;
// Room beside the outermost points: a share of the range, or of a decade's
// logarithm on a logarithmic axis.
constexpr double RangeMargin = 0.06;
constexpr QMargins ChartMargins{2, 2, 2, 2};
// A logarithmic axis over fewer decades than this is labelled at powers of 2.
constexpr double DecadeLabelsFrom = 100;

struct Figure {
  double x = 0.0;
  double y = 0.0;
  double error = 0.0;  // NaN draws no bar
};

std::vector<Figure> Figures(const std::vector<std::vector<SweepCell>>& rows, std::string_view x,
                            std::string_view mean, std::string_view error) {
  std::vector<Figure> figures;
  for (const std::vector<SweepCell>& row : rows) {
    figures.push_back({CellOf(row, x), CellOf(row, mean), CellOf(row, error)});
  }
  return figures;
}

void Empty(QChart& chart) {
  // removeAllSeries deletes the series, but removeAxis only detaches an axis, so each axis is
  // deleted here.
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
}

QAbstractAxis* XAxis(QChart& chart, const std::vector<Figure>& figures, bool geometric, const QString& title) {
  // With no figures the range starts at 1, so a logarithmic axis still gets a positive range.
  double low = figures.empty() ? 1 : figures.front().x, high = low;
  for (const Figure& figure : figures) {
    low = std::min(low, figure.x);
    high = std::max(high, figure.x);
  }
  QAbstractAxis* axis = nullptr;
  if (geometric) {
    auto* logarithmic = new QLogValueAxis;
    // About 1.148: points from 0.1 to 10 give a range of roughly 0.087 to 11.5.
    const double margin = std::pow(10.0, RangeMargin);
    logarithmic->setRange(low / margin, high * margin);
    // 1 to 100 spans two decades and gets base 10; 1 to 50 gets base 2.
    logarithmic->setBase(high / low >= DecadeLabelsFrom ? 10 : 2);
    logarithmic->setLabelFormat("%g");
    logarithmic->setMinorTickCount(-1);
    axis = logarithmic;
  } else {
    auto* linear = new QValueAxis;
    // Points from 10 to 60 give a margin of 3 and a range of 7 to 63. A single x of 5 gives
    // max(0.3, 1) = 1, so 4 to 6.
    const double margin = high > low ? RangeMargin * (high - low) : std::max(std::fabs(low) * RangeMargin, 1.0);
    linear->setRange(low - margin, high + margin);
    // Round values from 0, as the distribution's length axis has them.
    linear->setTickType(QValueAxis::TicksDynamic);
    linear->setTickAnchor(0);
    // The interval is chosen for the whole shown width, margins included.
    linear->setTickInterval(LengthTickInterval(high + margin - (low - margin)));
    linear->setLabelFormat("%g");
    axis = linear;
  }
  axis->setTitleText(title);
  chart.addAxis(axis, Qt::AlignBottom);
  return axis;
}

QValueAxis* YAxis(QChart& chart, const QString& title, double top, int ticks, Qt::Alignment side) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(0, top);
  axis->setTickCount(ticks);
  axis->setLabelFormat("%g");
  chart.addAxis(axis, side);
  return axis;
}

QValueAxis* ShareAxis(QChart& chart, const QString& title) { return YAxis(chart, title, 1, 6, Qt::AlignLeft); }

// An axis from 0 to a round figure over every point and its bar.
QValueAxis* ScaleAxis(QChart& chart, const QString& title, const std::vector<Figure>& figures) {
  double highest = 0;
  // A NaN error adds nothing, so a point without a bar counts by its mean alone.
  for (const Figure& figure : figures) highest = std::max(highest, figure.y + (std::isnan(figure.error) ? 0 : figure.error));
  const CountAxis scale = CountAxisFor(highest);
  return YAxis(chart, title, scale.top, scale.tickCount, Qt::AlignRight);
}

void Attach(QChart& chart, QAbstractSeries& series, QAbstractAxis* x, QAbstractAxis* y) {
  chart.addSeries(&series);
  series.attachAxis(x);
  series.attachAxis(y);
}

// The points, and a bar of ± the standard error with caps through each,
// the bars left out of the legend.
void AddFigures(QChart& chart, const char* name, Qt::GlobalColor colour, const std::vector<Figure>& figures,
                QAbstractAxis* x, QAbstractAxis* y) {
  auto* points = new QScatterSeries;
  points->setName(name);
  points->setColor(colour);
  points->setBorderColor(colour);
  points->setMarkerSize(MarkerSize);
  for (const Figure& figure : figures) points->append(figure.x, figure.y);
  Attach(chart, *points, x, y);
  for (const Figure& figure : figures) {
    if (std::isnan(figure.error)) continue;
    auto* bar = new QLineSeries;
    bar->setPen(QPen(QColor(colour), 1));
    const double low = figure.y - figure.error, high = figure.y + figure.error;
    // On a linear axis from 7 to 63, each cap reaches 0.56 to either side. A fixed width means
    // nothing on a logarithmic axis, so bars there have no caps.
    const double cap = x->type() == QAbstractAxis::AxisTypeLogValue
                           ? 0.0
                           : CapShare * (static_cast<QValueAxis*>(x)->max() - static_cast<QValueAxis*>(x)->min());
    // One polyline: the bottom cap, back to the middle, up the bar, then across the top cap.
    bar->append({{figure.x - cap, low}, {figure.x + cap, low}, {figure.x, low}, {figure.x, high},
                 {figure.x - cap, high}, {figure.x + cap, high}});
    Attach(chart, *bar, x, y);
    // Markers exist only once the series is added, so they are hidden after Attach.
    for (QLegendMarker* marker : chart.legend()->markers(bar)) marker->setVisible(false);
  }
}

void AddTheory(QChart& chart, const std::vector<Figure>& figures, bool geometric, double meanFreePath,
               QAbstractAxis* x, QAbstractAxis* y) {
  if (figures.empty()) return;
  // The theory curve spans the smallest to the largest L among the points.
  const auto [shortest, longest] = std::minmax_element(
      figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.x < b.x; });
  auto* curve = new QLineSeries;
  curve->setName(TheoryCurve);
  curve->setPen(QPen(QColor(Qt::blue), 1, Qt::DashLine));
  for (const double length : RangeValues(shortest->x, longest->x, TheorySamples, geometric)) {
    curve->append(length, DiffusionTransmission(length, meanFreePath));
  }
  Attach(chart, *curve, x, y);
}

void ShowLegend(QChart& chart) {
  QLegend& legend = *chart.legend();
  legend.setAlignment(Qt::AlignTop);
  legend.show();
}

}  // namespace

double DiffusionTransmission(double length, double meanFreePath) {
  const double extrapolation = ExtrapolationRatio * meanFreePath;
  // For l = 1, z_e = 0.7104, and L = 10 gives 1.7104 / 11.4208 ≈ 0.150.
  return (meanFreePath + extrapolation) / (length + 2 * extrapolation);
}

void SetUpSweepChart(QChartView& chart) {
  QChart& sweep = *chart.chart();
  sweep.setMargins(ChartMargins);
  sweep.layout()->setContentsMargins(0, 0, 0, 0);
  sweep.setBackgroundRoundness(0);
  sweep.setPlotAreaBackgroundVisible(false);
  // The axes' small font for every text, so that the designed size keeps room for the plot.
  const QFont small = QValueAxis().labelsFont();
  sweep.setTitleFont(small);
  sweep.legend()->setFont(small);
  sweep.legend()->hide();
  chart.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlotLengthSweep(QChart& chart, const std::vector<std::vector<SweepCell>>& rows, bool geometric,
                     double meanFreePath, bool theoryApplies) {
  Empty(chart);
  const std::vector<Figure> transmitted =
      Figures(rows, "value", "mean_transmitted_share", "mean_transmitted_share_standard_error");
  const std::vector<Figure> reflected =
      Figures(rows, "value", "mean_reflected_share", "mean_reflected_share_standard_error");
  const std::vector<Figure> lengths = Figures(rows, "value", "mean_path_length", "mean_path_length_standard_error");
  // All three series share the "value" column as x, so the transmitted points alone fix the axis.
  QAbstractAxis* x = XAxis(chart, transmitted, geometric, "L");
  QValueAxis* shares = ShareAxis(chart, "share");
  // Scaled to the path lengths and their bars, which the share axis's 0 to 1 could not hold.
  QValueAxis* pathLengths = ScaleAxis(chart, PathLengthCurve, lengths);
  AddFigures(chart, TransmittedCurve, Qt::blue, transmitted, x, shares);
  AddFigures(chart, ReflectedCurve, Qt::darkGreen, reflected, x, shares);
  if (theoryApplies) AddTheory(chart, transmitted, geometric, meanFreePath, x, shares);
  AddFigures(chart, PathLengthCurve, Qt::red, lengths, x, pathLengths);
  ShowLegend(chart);
}

void PlotDensitySweep(QChart& chart, const std::vector<std::vector<SweepCell>>& rows, bool geometric) {
  Empty(chart);
  std::vector<Figure> trapped, freePaths;
  for (const std::vector<SweepCell>& row : rows) {
    const double density = CellOf(row, "n_r3"), share = CellOf(row, "trapped_share");
    const double dilute = CellOf(row, "dilute_mean_free_path");
    // Binomial standard error of the trapped share: p = 0.2 over 100 paths gives sqrt(0.16/100) =
    // 0.04.
    trapped.push_back({density, share, std::sqrt(share * (1 - share) / CellOf(row, "paths"))});
    // The mean and its error are both divided by the dilute mean free path, so the bar stays in
    // proportion.
    freePaths.push_back({density, CellOf(row, "mean_free_path") / dilute,
                         CellOf(row, "mean_free_path_standard_error") / dilute});
  }
  QAbstractAxis* x = XAxis(chart, trapped, geometric, QStringLiteral(u"n\u00B7R\u00B3"));
  QValueAxis* shares = ShareAxis(chart, TrappedCurve);
  QValueAxis* ratios = ScaleAxis(chart, FreePathCurve, freePaths);
  AddFigures(chart, TrappedCurve, Qt::darkMagenta, trapped, x, shares);
  AddFigures(chart, FreePathCurve, Qt::red, freePaths, x, ratios);
  ShowLegend(chart);
}

}  // namespace photonsim
