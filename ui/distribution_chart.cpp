#include "ui/distribution_chart.h"

#include <QChart>
#include <QColor>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHash>
#include <QLegend>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QSizePolicy>
#include <QValueAxis>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "simulation/numbers/floating_point.h"

namespace photonsim {

namespace {

constexpr Qt::GlobalColor SeriesColour = Qt::red;
// The label every point carries; value marks are hidden, so it shows nowhere.
constexpr char PointLabel[] = " ";
constexpr char WholeNumbers[] = "%.0f";
// Bins 1 to 100 on ticks every 20 bins.
constexpr double BinAxisTop = HistogramBins;
constexpr int BinAxisTicks = 6;
constexpr char LengthLabels[] = "%g";
// Five lengths at most are labelled, fewer where the plot is too narrow for
// five labels with a wide letter's room between them.
constexpr int LengthLabelsAtMost = 5;
constexpr QChar LabelGap = u'M';
constexpr Qt::GlobalColor TransmittedColour = Qt::blue;
constexpr Qt::GlobalColor ReflectedColour = Qt::darkGreen;
constexpr Qt::GlobalColor SidesColour = Qt::darkMagenta;
// The names the face curves go by, in the chart and its legend.
constexpr char TotalName[] = "total";
constexpr char TransmittedName[] = "transmitted";
constexpr char ReflectedName[] = "reflected";
constexpr char SidesName[] = "sides";
// The designed chart is small: the frame around the plot is kept thin.
constexpr QMargins ChartMargins{2, 2, 6, 2};
constexpr char WhyInNoBin[] = "L/20 or shorter, 101\u00B7L/20 or longer, or on a bin bound";

QValueAxis* AxisOf(QLineSeries& series, Qt::Orientation orientation) {
  for (QAbstractAxis* axis : series.attachedAxes()) {
    if (axis->orientation() == orientation) return qobject_cast<QValueAxis*>(axis);
  }
  return nullptr;
}

// Set from the counts alone: a range Qt rounds for us would depend on the
// one the previous plot left.
void ScaleCountAxis(QValueAxis& axis, double largestCount) {
  const CountAxis scale = CountAxisFor(largestCount);
  axis.setRange(0, scale.top);
  axis.setTickType(QValueAxis::TicksFixed);
  axis.setTickCount(scale.tickCount);
  axis.setMinorTickCount(0);
}

void ShowBinAxis(QValueAxis& bins) {
  bins.setTitleText(QStringLiteral(u"bin i: i\u00B7L/20 to (i+1)\u00B7L/20"));
  bins.setRange(0, BinAxisTop);
  bins.setTickType(QValueAxis::TicksFixed);
  bins.setTickCount(BinAxisTicks);
  bins.setMinorTickCount(0);
  bins.setLabelFormat(WholeNumbers);
}

// A bin's count from its lower to its upper bound.
QList<QPointF> LengthSteps(const FlightHistogram& histogram, double cavityL) {
  QList<QPointF> points;
  ClearFloatingPointFaults();
  for (int bin = 1; bin <= HistogramBins; ++bin) {
    const double from = BinLowerBound(bin, cavityL);
    const double to = BinUpperBound(bin, cavityL);
    CheckFloatingPoint(from, to);
    const double count = histogram[static_cast<std::size_t>(bin - 1)];
    points.append({QPointF(from, count), QPointF(to, count)});
  }
  return points;
}

// The face curve named `name`, added on the total's axes if the chart lacks it.
QLineSeries& FaceCurve(QLineSeries& total, const char* name, Qt::GlobalColor colour) {
  QChart& chart = *total.chart();
  for (QAbstractSeries* shown : chart.series()) {
    if (shown->name() == QLatin1String(name)) return *qobject_cast<QLineSeries*>(shown);
  }
  auto* curve = new QLineSeries;
  curve->setName(name);
  curve->setColor(colour);
  chart.addSeries(curve);
  for (QAbstractAxis* axis : total.attachedAxes()) curve->attachAxis(axis);
  return *curve;
}

}  // namespace

double LengthTickInterval(double span, int labelsAtMost) {
  const double wanted = span / std::clamp(labelsAtMost, 1, LengthLabelsAtMost);
  const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
  for (const double mantissa : {1.0, 2.0, 5.0}) {
    if (mantissa * decade >= wanted) return mantissa * decade;
  }
  return 10 * decade;
}

CountAxis CountAxisFor(double largestCount) {
  for (double decade = 1; std::isfinite(decade); decade *= 10) {
    // Below 10 a step of a fifth (or quarter) would not be a whole count.
    const bool small = decade < 10;
    const std::pair<double, int> tops[] = {{1, small ? 1 : 5}, {2, small ? 2 : 4}, {5, 5}};
    for (const auto& [mantissa, steps] : tops) {
      if (mantissa * decade >= largestCount) return {mantissa * decade, steps + 1};
    }
  }
  return {std::numeric_limits<double>::max(), 2};
}

QString UnbinnedNote(std::int64_t unbinned, std::int64_t paths) {
  return QStringLiteral(u"%1 of %2 %3 %4 in no bin (%5)")
      .arg(unbinned)
      .arg(paths)
      .arg(paths == 1 ? QStringLiteral("path") : QStringLiteral("paths"))
      .arg(unbinned == 1 ? QStringLiteral("lies") : QStringLiteral("lie"))
      .arg(QString::fromUtf8(WhyInNoBin));
}

QString UnbinnedWeightNote(double weight, std::int64_t paths) {
  return QStringLiteral("weight %1 of %2 %3 lies in no bin or stayed in the cavity")
      .arg(weight, 0, 'g', 6)
      .arg(paths)
      .arg(paths == 1 ? QStringLiteral("path") : QStringLiteral("paths"));
}

bool CountsInShares(const Parameters& parameters) {
  return parameters.cavity.wallReflection != 0.0 || parameters.cavity.outputReflection != 0.0 ||
         parameters.absorption.Absorbs();
}

void NameCounts(QLineSeries& series, bool weights) {
  if (QValueAxis* counts = AxisOf(series, Qt::Vertical))
    counts->setTitleText(weights ? QStringLiteral("weight of paths") : QStringLiteral("paths"));
}

QString TrappedOfThemNote(std::int64_t trapped, std::int32_t maxScatterings) {
  return QStringLiteral("%1 of them %2 trapped at %3 scatterings")
      .arg(trapped)
      .arg(trapped == 1 ? QStringLiteral("was") : QStringLiteral("were"))
      .arg(maxScatterings);
}

QString TrappedNote(std::int64_t trapped, std::int32_t maxScatterings) {
  return QStringLiteral("%1 more %2 trapped at %3 scatterings")
      .arg(trapped)
      .arg(trapped == 1 ? QStringLiteral("was") : QStringLiteral("were"))
      .arg(maxScatterings);
}

QLineSeries* SetUpDistributionChart(QChartView& chart) {
  auto* series = new QLineSeries;
  series->setColor(SeriesColour);
  series->setPointsVisible(false);
  series->setPointLabelsFormat(PointLabel);
  series->setPointLabelsVisible(false);
  QChart* distribution = chart.chart();
  distribution->setTitle("Distribution");
  distribution->setMargins(ChartMargins);
  distribution->layout()->setContentsMargins(0, 0, 0, 0);
  distribution->setBackgroundRoundness(0);
  distribution->legend()->hide();
  distribution->setPlotAreaBackgroundVisible(false);
  distribution->addSeries(series);
  // The plot's width, which the length labels' spacing follows, is known once the chart is laid out.
  QObject::connect(distribution, &QChart::plotAreaChanged, series, [series] { FitLengthTicks(*series); });
  distribution->createDefaultAxes();
  QValueAxis* bins = AxisOf(*series, Qt::Horizontal);
  ShowBinAxis(*bins);
  QValueAxis* counts = AxisOf(*series, Qt::Vertical);
  counts->setTitleText("paths");
  // The bold defaults take room the designed chart's plot needs.
  for (QValueAxis* axis : {bins, counts}) axis->setTitleFont(axis->labelsFont());
  distribution->setTitleFont(counts->labelsFont());
  counts->setLabelFormat(WholeNumbers);
  ScaleCountAxis(*counts, 0);
  // The page's layout decides the chart's size.
  chart.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
  if (QValueAxis* counts = AxisOf(series, Qt::Vertical)) {
    ScaleCountAxis(*counts, *std::max_element(histogram.begin(), histogram.end()));
  }
  if (QValueAxis* bins = AxisOf(series, Qt::Horizontal)) ShowBinAxis(*bins);
  if (QChart* chart = series.chart()) {
    for (QAbstractSeries* shown : chart->series()) {
      if (shown == &series) continue;
      chart->removeSeries(shown);
      delete shown;
    }
    chart->legend()->hide();
  }
}

void FitLengthTicks(QLineSeries& series) {
  QValueAxis* lengths = AxisOf(series, Qt::Horizontal);
  if (lengths == nullptr || lengths->tickType() != QValueAxis::TicksDynamic || series.chart() == nullptr) return;
  const QFontMetrics metrics(lengths->labelsFont());
  int widest = 0;
  for (const double end : {lengths->min(), lengths->max()})
    widest = std::max(widest, metrics.horizontalAdvance(QString::asprintf(LengthLabels, end)));
  const double room = series.chart()->plotArea().width();
  const int labels = static_cast<int>(room / (widest + metrics.horizontalAdvance(LabelGap)));
  lengths->setTickInterval(LengthTickInterval(lengths->max() - lengths->min(), labels));
}

void PlotByLength(QLineSeries& series, const FaceHistograms& histograms, double cavityL) {
  const QList<QPointF> total = LengthSteps(histograms.total, cavityL);
  series.clearPointsConfiguration();
  series.replace(total);
  series.setName(TotalName);
  FaceCurve(series, TransmittedName, TransmittedColour).replace(LengthSteps(histograms.transmitted, cavityL));
  FaceCurve(series, ReflectedName, ReflectedColour).replace(LengthSteps(histograms.reflected, cavityL));
  FaceCurve(series, SidesName, SidesColour).replace(LengthSteps(histograms.sides, cavityL));
  // Every share in a face's bin is in the total's too.
  if (QValueAxis* counts = AxisOf(series, Qt::Vertical)) {
    ScaleCountAxis(*counts, *std::max_element(histograms.total.begin(), histograms.total.end()));
  }
  if (QValueAxis* lengths = AxisOf(series, Qt::Horizontal)) {
    lengths->setTitleText("path length");
    lengths->setRange(total.front().x(), total.back().x());
    // Round lengths from 0, the first of them inside the range.
    lengths->setTickType(QValueAxis::TicksDynamic);
    lengths->setTickAnchor(0);
    lengths->setMinorTickCount(0);
    lengths->setLabelFormat(LengthLabels);
    FitLengthTicks(series);
  }
  // In the axes' small font, so that the designed chart keeps room for the plot.
  QLegend* legend = series.chart()->legend();
  if (QValueAxis* counts = AxisOf(series, Qt::Vertical)) legend->setFont(counts->labelsFont());
  // Beside the plot, which needs the chart's height for the counts' title.
  legend->setAlignment(Qt::AlignRight);
  legend->show();
}

}  // namespace photonsim
