#include "ui/distribution_chart.h"

#include <QChart>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QValueAxis>
#include <QVariant>
#include <algorithm>

namespace photonsim {

namespace {

constexpr Qt::GlobalColor SeriesColour = Qt::red;
// The label every point carries; value marks are hidden, so it shows nowhere.
constexpr char PointLabel[] = " ";

// Axes keep the range they were made with; the plot's follow its data.
void ScaleAxesToPoints(QLineSeries& series, const QList<QPointF>& points) {
  const auto [lowest, highest] =
      std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
  const double bottom = lowest->y();
  // A flat line still needs a range to be drawn in.
  const double top = highest->y() > bottom ? highest->y() : bottom + 1;
  for (QAbstractAxis* axis : series.attachedAxes()) {
    auto* values = qobject_cast<QValueAxis*>(axis);
    if (values == nullptr) continue;
    if (values->orientation() == Qt::Horizontal) {
      values->setRange(points.front().x(), points.back().x());
    } else {
      values->setRange(bottom, top);
    }
    // Round ticks, and counts without decimals.
    values->applyNiceNumbers();
    values->setLabelFormat("%g");
  }
}

}  // namespace

QLineSeries* SetUpDistributionChart(QChartView& chart) {
  auto* series = new QLineSeries;
  series->setColor(SeriesColour);
  series->setPointsVisible(false);
  series->setPointLabelsFormat(PointLabel);
  series->setPointLabelsVisible(false);
  QChart* distribution = chart.chart();
  distribution->setTitle("Distribution");
  distribution->legend()->hide();
  distribution->setPlotAreaBackgroundVisible(false);
  distribution->addSeries(series);
  distribution->createDefaultAxes();
  return series;
}

void PlotHistogram(QLineSeries& series, const std::array<double, HistogramBins>& histogram) {
  QList<QPointF> points;
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
  for (int bin = 1; bin <= HistogramBins; ++bin) {
    points.append(QPointF(bin, histogram[bin - 1]));
    colours.insert(bin - 1, {{QXYSeries::PointConfiguration::Color, QColor(SeriesColour)}});
  }
  series.clearPointsConfiguration();
  series.replace(points);
  series.setPointsConfiguration(colours);
  ScaleAxesToPoints(series, points);
}

}  // namespace photonsim
