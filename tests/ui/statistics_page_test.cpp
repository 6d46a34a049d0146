#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QValueAxis>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"

namespace {

const QColor Red = Qt::red;

QChart& DistributionChart(const QWidget& form) { return *Find<QChartView>(form, "Chart3")->chart(); }

QLineSeries& PlottedSeries(const QWidget& form) {
  auto* series = qobject_cast<QLineSeries*>(DistributionChart(form).series().at(0));
  if (series == nullptr) qFatal("the chart has no line series");
  return *series;
}

// Point i + 1 shows bin i; each carries the blank label and the red colour.
void VerifyPlotted(const QWidget& form, const std::array<double, photonsim::HistogramBins>& histogram) {
  const QLineSeries& series = PlottedSeries(form);
  QCOMPARE(series.count(), photonsim::HistogramBins);
  for (int index = 0; index < photonsim::HistogramBins; ++index) {
    QCOMPARE(series.at(index), QPointF(index + 1, histogram[index]));
    QCOMPARE(series.pointConfiguration(index).value(QXYSeries::PointConfiguration::Color).value<QColor>(), Red);
  }
  QCOMPARE(series.pointLabelsFormat(), QString(" "));
}

}  // namespace

class StatisticsPageTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  void chartAsDesigned() {
    QChart& chart = DistributionChart(*form_);
    QCOMPARE(chart.title(), QString("Distribution"));
    QVERIFY(!chart.legend()->isVisible());
    QVERIFY(!chart.isPlotAreaBackgroundVisible());
    QCOMPARE(chart.series().size(), 1);
    const QLineSeries& series = PlottedSeries(*form_);
    QCOMPARE(series.color(), Red);
    QVERIFY(!series.pointsVisible());
    QVERIFY(!series.pointLabelsVisible());
    QCOMPARE(series.count(), 0);
    QCOMPARE(TextOf(*form_, "Label24"), QString("Statistics of  flight time  t"));
    QCOMPARE(Find<QPushButton>(*form_, "Button3")->text(), QString("PLOT"));
  }

  void plotBeforeAnyPathIsFlatAtZero() {
    ClickButton(*form_, "ToolButton8");
    VerifyPlotted(*form_, {});
  }

  // The first default path, 35.44 long, goes into bin 7 (35 to 40).
  void plottingTwiceGivesTheSameHundredPoints() {
    ClickButton(*form_, "ToolButton8");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    std::array<double, photonsim::HistogramBins> expected{};
    expected[6] = 1;
    QCOMPARE(form_->Simulation().FlightHistogram, expected);
    ClickButton(*form_, "Button3");
    ClickButton(*form_, "Button3");
    VerifyPlotted(*form_, expected);
    // The axes follow the data, so the count shows.
    for (QAbstractAxis* axis : PlottedSeries(*form_).attachedAxes()) {
      const auto* values = qobject_cast<QValueAxis*>(axis);
      QVERIFY(values != nullptr);
      const bool bins = axis->orientation() == Qt::Horizontal;
      QVERIFY(values->min() <= (bins ? 1.0 : 0.0));
      QVERIFY(values->max() >= (bins ? 100.0 : 1.0));
    }
  }

  // The plot is the histogram at the click, not followed afterwards.
  void plotKeepsTheHistogramOfItsClick() {
    ClickButton(*form_, "ToolButton8");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    VerifyPlotted(*form_, {});
  }

  void showStatisticGraphShowsThePageAndPlots() {
    ClickButton(*form_, "ToolButton8");
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->currentWidget(), Find<QWidget>(*form_, "TabSheet5"));
    QCOMPARE(PlottedSeries(*form_).count(), photonsim::HistogramBins);
  }

};

QTEST_MAIN(StatisticsPageTest)
#include "statistics_page_test.moc"
