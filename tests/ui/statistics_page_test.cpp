#include <QChart>
#include <QChartView>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSizePolicy>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <memory>
#include <numeric>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/histogram_export.h"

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

QValueAxis& AxisOf(const QWidget& form, Qt::Orientation orientation) {
  for (QAbstractAxis* axis : PlottedSeries(form).attachedAxes()) {
    if (axis->orientation() != orientation) continue;
    if (auto* values = qobject_cast<QValueAxis*>(axis)) return *values;
  }
  qFatal("the series has no value axis of that orientation");
}

struct CountAxisSeen {
  double min = 0;
  double max = 0;
  int tickCount = 0;
  bool operator==(const CountAxisSeen&) const = default;
};

char* toString(const CountAxisSeen& axis) {
  return QTest::toString(QStringLiteral("%1 to %2, %3 ticks").arg(axis.min).arg(axis.max).arg(axis.tickCount));
}

CountAxisSeen CountAxis(const QWidget& form) {
  const QValueAxis& axis = AxisOf(form, Qt::Vertical);
  return {axis.min(), axis.max(), axis.tickCount()};
}

// Initial, then single steps until the path has ended.
void TracePath(TForm1& form) {
  ClickButton(form, "ToolButton4");
  for (int step = 0; step < 100000 && !form.Simulation().PathDone; ++step) ClickButton(form, "ToolButton6");
  if (!form.Simulation().PathDone) qFatal("the path did not end");
}

// The count column of a histogram file the window saved.
std::array<double, photonsim::HistogramBins> CountsIn(const QString& fileName) {
  QFile csv(fileName);
  if (!csv.open(QIODevice::ReadOnly)) qFatal("no histogram saved");
  const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
  if (rows.size() != photonsim::HistogramBins + 1) qFatal("the histogram has %d rows", int(rows.size()));
  std::array<double, photonsim::HistogramBins> counts{};
  for (int bin = 0; bin < photonsim::HistogramBins; ++bin) counts[bin] = rows[bin + 1].split(',').at(3).toDouble();
  return counts;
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

  void chartNamesItsAxesAndGrowsWithItsPage() {
    QCOMPARE(AxisOf(*form_, Qt::Horizontal).titleText(),
             QString::fromUtf8("bin i: i\u00B7L/20 to (i+1)\u00B7L/20"));
    QCOMPARE(AxisOf(*form_, Qt::Vertical).titleText(), QString("paths"));
    const QSizePolicy policy = Find<QChartView>(*form_, "Chart3")->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(policy.verticalPolicy(), QSizePolicy::Expanding);
  }

  // One path in bin 7: the axis is 0 to 1 with no tick between, whether
  // plotted once or again, before or after the page was shown.
  void countAxisOfOnePathHasWholeTicksOnEveryPlot() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    const CountAxisSeen zeroToOne{0, 1, 2};
    ClickButton(*form_, "Button3");
    QCOMPARE(CountAxis(*form_), zeroToOne);
    ClickButton(*form_, "ToolButton8");
    QCOMPARE(CountAxis(*form_), zeroToOne);
    ClickButton(*form_, "Button3");
    QCOMPARE(CountAxis(*form_), zeroToOne);
  }

  // Ticks fall on whole counts and a repeated PLOT does not move them; with
  // these 843 paths the axis once went from 0-60 by 20 to 0-100 by 50.
  void countAxisAfterManyPathsStaysOnEveryPlot() {
    for (int path = 0; path < 843; ++path) TracePath(*form_);
    const auto& counts = form_->Simulation().FlightHistogram;
    const double largest = *std::max_element(counts.begin(), counts.end());
    QVERIFY2(largest >= 10, "too few paths share a bin to need steps above 1");
    ClickButton(*form_, "ToolButton8");
    const CountAxisSeen first = CountAxis(*form_);
    ClickButton(*form_, "Button3");
    QCOMPARE(CountAxis(*form_), first);
    ClickButton(*form_, "Button3");
    QCOMPARE(CountAxis(*form_), first);
    QCOMPARE(first.min, 0.0);
    QVERIFY(first.max >= largest);
    QVERIFY(first.tickCount >= 2);
    const double step = (first.max - first.min) / (first.tickCount - 1);
    QCOMPARE(step, std::round(step));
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

  // The half-reflecting box's one path by length: the total, the share
  // through z = 12 and the share through z = 0 each run flat over their bins'
  // length ranges; unticked, the chart is as designed again.
  void lengthAxisShowsTheTransmittedAndReflectedCurves() {
    SetUpHalfReflectingBox(*form_);
    TracePath(*form_);
    ClickButton(*form_, "ToolButton8");
    ClickButton(*form_, "LengthAxisBox");
    QChart& chart = DistributionChart(*form_);
    QCOMPARE(chart.series().size(), 4);
    QVERIFY(chart.legend()->isVisible());
    QCOMPARE(AxisOf(*form_, Qt::Vertical).titleText(), QString("weight of paths"));
    // Bins of 0.6: 2.5 in bin 4, 7.5 in 12, 8 in 13, 12.5 in 20, 16 in 26.
    const std::map<QString, std::map<int, double>> expected = {
        {"total", {{4, 0.5}, {12, 0.25}, {13, 0.125}, {20, 0.0625}, {26, 0.0625}}},
        {"transmitted", {{13, 0.125}}},
        {"reflected", {{26, 0.0625}}},
        {"sides", {{4, 0.5}, {12, 0.25}, {20, 0.0625}}}};
    for (QAbstractSeries* shown : chart.series()) {
      const auto* curve = qobject_cast<QLineSeries*>(shown);
      QVERIFY(curve != nullptr);
      QVERIFY2(expected.count(curve->name()) == 1, qPrintable(curve->name()));
      const std::map<int, double>& bins = expected.at(curve->name());
      QCOMPARE(curve->count(), 2 * photonsim::HistogramBins);
      for (int bin = 1; bin <= photonsim::HistogramBins; ++bin) {
        const double count = bins.count(bin) == 1 ? bins.at(bin) : 0.0;
        QCOMPARE(curve->at(2 * bin - 2), QPointF(bin * 12 / 20.0, count));
        QCOMPARE(curve->at(2 * bin - 1), QPointF((bin + 1) * 12 / 20.0, count));
      }
    }
    const QValueAxis& lengths = AxisOf(*form_, Qt::Horizontal);
    QCOMPARE(lengths.titleText(), QString("path length"));
    QCOMPARE(lengths.min(), 0.6);
    QCOMPARE(lengths.max(), 60.6);
    QCOMPARE(CountAxis(*form_), (CountAxisSeen{0, 1, 2}));

    ClickButton(*form_, "LengthAxisBox");
    QCOMPARE(chart.series().size(), 1);
    QVERIFY(!chart.legend()->isVisible());
    QCOMPARE(AxisOf(*form_, Qt::Vertical).titleText(), QString("weight of paths"));
    // All the path's weight left in bins.
    QCOMPARE(TextOf(*form_, "UnbinnedLabel"), QString("weight 0 of 1 path lies in no bin or stayed in the cavity"));
    QCOMPARE(AxisOf(*form_, Qt::Horizontal).titleText(),
             QString::fromUtf8("bin i: i\u00B7L/20 to (i+1)\u00B7L/20"));
    VerifyPlotted(*form_, form_->Simulation().FlightHistogram);
  }

  // Save Histogram as CSV writes each face's column beside the total.
  void savedHistogramHoldsEveryFacesColumn() {
    SetUpHalfReflectingBox(*form_);
    TracePath(*form_);
    QTemporaryDir folder;
    const QString table = folder.filePath("histogram.csv");
    AnswerFileDialogs(table, [this] { ChooseMenuItem(*form_, "File1", "SaveHistogram1"); });
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
    QCOMPARE(rows.size(), photonsim::HistogramBins + 1);
    QCOMPARE(rows.front(), QByteArray("bin,from,to,count,transmitted,reflected,sides"));
    // total, transmitted, reflected, sides
    const std::map<int, std::array<double, 4>> expected = {{4, {0.5, 0, 0, 0.5}},
                                                           {12, {0.25, 0, 0, 0.25}},
                                                           {13, {0.125, 0.125, 0, 0}},
                                                           {20, {0.0625, 0, 0, 0.0625}},
                                                           {26, {0.0625, 0, 0.0625, 0}}};
    for (int bin = 1; bin <= photonsim::HistogramBins; ++bin) {
      const QList<QByteArray> cells = rows[bin].split(',');
      QCOMPARE(cells.size(), 7);
      const std::array<double, 4> columns =
          expected.count(bin) == 1 ? expected.at(bin) : std::array<double, 4>{};
      for (int column = 0; column < 4; ++column) QCOMPARE(cells[3 + column].toDouble(), columns[column]);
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

  // A run's start empties the histogram while the chart still shows the
  // last run; both exports then hold the histogram as it stands, the picture
  // plotted afresh for it.
  void bothExportsAfterARunsStartHoldTheSameHistogram() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "30");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100000 && RunTimer(*form_).isActive(); ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton8");
    QTemporaryDir lastFolder;
    const QString lastPicture = lastFolder.filePath("chart.png");
    AnswerFileDialogs(lastPicture, [this] { ChooseMenuItem(*form_, "File1", "SaveChart1"); });
    const QImage lastRun(lastPicture);

    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100000 && form_->Simulation().TracingCount < 3; ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton7");  // no tick between the two exports
    Find<QTabWidget>(*form_, "PageControl1")->setCurrentIndex(0);  // the exports need not show the page
    QTemporaryDir folder;
    const QString picture = folder.filePath("chart.png"), table = folder.filePath("histogram.csv");
    AnswerFileDialogs(picture, [this] { ChooseMenuItem(*form_, "File1", "SaveChart1"); });
    AnswerFileDialogs(table, [this] { ChooseMenuItem(*form_, "File1", "SaveHistogram1"); });

    const auto counts = CountsIn(table);
    QCOMPARE(counts, form_->Simulation().FlightHistogram);
    const double paths = std::accumulate(counts.begin(), counts.end(), 0.0);
    QVERIFY(paths > 0 && paths <= 3);
    VerifyPlotted(*form_, counts);
    QCOMPARE(QImage(picture).size(), photonsim::SavedChartSize);
    QVERIFY(QImage(picture).convertToFormat(lastRun.format()) != lastRun);
  }

  // The count axis says weight wherever a path counted since the histogram
  // was emptied left in shares, and only then: by the values the paths were
  // traced with, whatever the last Initial read.
  void countAxisSaysWeightWhereACountedPathLeftInShares_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typedAfter");  // into the wall reflection after the paths, with no Initial
    QTest::addColumn<QString>("title");
    QTest::newRow("absorption") << "AbsorptionEdit"
                                << "0.01" << QString() << "weight of paths";
    QTest::newRow("spheres that keep half") << "SphereReflectivityEdit"
                                            << "0.5" << QString() << "weight of paths";
    QTest::newRow("walls that reflect, then typed 0") << "Edit15"
                                                      << "0.5"
                                                      << "0"
                                                      << "weight of paths";
    QTest::newRow("nothing in shares, then walls typed 0.5") << "Edit15"
                                                             << "0"
                                                             << "0.5"
                                                             << "paths";
  }

  void countAxisSaysWeightWhereACountedPathLeftInShares() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, typedAfter);
    QFETCH(QString, title);
    if (field.startsWith("Edit")) {
      ClickButton(*form_, "ToolButton11");
    } else {
      ChooseMenuItem(*form_, "Help1", "IncidentPhoton1");
    }
    TypeInto(*form_, field.toLatin1(), text);
    for (int path = 0; path < 3; ++path) TracePath(*form_);
    if (!typedAfter.isEmpty()) {
      ClickButton(*form_, "ToolButton11");
      TypeInto(*form_, "Edit15", typedAfter);
      ClickButton(*form_, "ToolButton4");  // read now, its path not yet counted
    }
    ClickButton(*form_, "ToolButton8");
    QCOMPARE(AxisOf(*form_, Qt::Vertical).titleText(), title);
  }

  // Each export says where it saved, and Save Chart saves the chart the page
  // shows: the picture is that chart's, not the other's.
  void exportsSayWhereTheySavedAndSaveTheChartShown_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("sweepShown");
    QTest::addColumn<QString>("said");
    QTest::newRow("Save Histogram") << "SaveHistogram1" << false << "Histogram saved to ";
    QTest::newRow("Save Chart, the distribution shown") << "SaveChart1" << false << "Chart saved to ";
    QTest::newRow("Save Chart, the sweep's chart shown") << "SaveChart1" << true << "Chart saved to ";
  }

  void exportsSayWhereTheySavedAndSaveTheChartShown() {
    QFETCH(QString, item);
    QFETCH(bool, sweepShown);
    QFETCH(QString, said);
    TracePath(*form_);
    ClickButton(*form_, "ToolButton8");
    if (sweepShown) ClickButton(*form_, "SweepChartBox");
    QTemporaryDir folder;
    const QString file = folder.filePath("export");
    AnswerFileDialogs(file, [&] { ChooseMenuItem(*form_, "File1", item.toLatin1()); });
    QCOMPARE(StatusOf(*form_), said + file);
    QVERIFY(QFile::exists(file));
    if (item != "SaveChart1") return;
    const auto pictureOf = [&folder](QChartView& chart, const QString& name) {
      photonsim::SaveChartPng(folder.filePath(name), chart);
      return QImage(folder.filePath(name));
    };
    const QImage shown = pictureOf(*Find<QChartView>(*form_, sweepShown ? "SweepChart" : "Chart3"), "shown.png");
    const QImage other = pictureOf(*Find<QChartView>(*form_, sweepShown ? "Chart3" : "SweepChart"), "other.png");
    QVERIFY(shown != other);
    QCOMPARE(QImage(file), shown);
  }

  void ticksAndTitlesShowWholeAtTheDesignedSize_data() {
    QTest::addColumn<bool>("byLength");
    QTest::addColumn<bool>("reflecting");
    QTest::newRow("by bin") << false << false;
    QTest::newRow("by length") << true << false;
    QTest::newRow("by length, walls that reflect") << true << true;
  }

  // After 61 default paths, in the window as first shown: no text of the
  // chart is cut short, the count axis labels its top, and path lengths are
  // labelled at two round lengths or more between L/20 = 5 and 101 L/20 = 505,
  // no two of whose labels come within a digit's width.
  void ticksAndTitlesShowWholeAtTheDesignedSize() {
    QFETCH(bool, byLength);
    QFETCH(bool, reflecting);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "60");
    if (reflecting) TypeInto(*form_, "Edit15", "0.5");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100000 && RunTimer(*form_).isActive(); ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton8");
    if (byLength) ClickButton(*form_, "LengthAxisBox");
    QCoreApplication::processEvents();
    QCOMPARE(Find<QChartView>(*form_, "Chart3")->size(), QSize(313, 193));
    QStringList texts;
    std::vector<QRectF> lengthLabels;
    const QRectF plot = DistributionChart(*form_).plotArea();
    for (QGraphicsItem* item : Find<QChartView>(*form_, "Chart3")->scene()->items()) {
      if (!item->isVisible()) continue;
      auto* text = dynamic_cast<QGraphicsTextItem*>(item);
      if (text == nullptr) continue;
      texts << text->toPlainText();
      const QRectF at = text->sceneBoundingRect();
      bool number = false;
      const int length = text->toPlainText().toInt(&number);
      if (byLength && number && at.top() >= plot.bottom()) {
        QVERIFY2(length % 100 == 0 && length > 0 && length < 505, qPrintable(text->toPlainText()));
        // Apart by a digit's width at least, so that no two read as one number.
        lengthLabels.push_back(at.adjusted(0, 0, QFontMetrics(text->font()).horizontalAdvance(u'0'), 0));
      }
    }
    if (byLength) {
      QVERIFY2(lengthLabels.size() >= 2, qPrintable(texts.join(" | ")));
      for (std::size_t one = 0; one < lengthLabels.size(); ++one)
        for (std::size_t other = one + 1; other < lengthLabels.size(); ++other)
          QVERIFY2(!lengthLabels[one].intersects(lengthLabels[other]), qPrintable(texts.join(" | ")));
    }
    for (const QString& text : texts)
      QVERIFY2(!text.contains("...") && !text.contains(QChar(0x2026)), qPrintable(texts.join(" | ")));
    const QValueAxis& counts = AxisOf(*form_, Qt::Vertical);
    QVERIFY2(texts.contains(QString::number(counts.max())), qPrintable(texts.join(" | ")));
    QVERIFY(texts.contains(counts.titleText()));
    QVERIFY(texts.contains(AxisOf(*form_, Qt::Horizontal).titleText()));
  }

  // At the designed size the chart is as designed; a larger window gives it
  // the room, with the title and PLOT below it.
  void chartTakesTheRoomTheWindowGains() {
    ClickButton(*form_, "ToolButton8");
    auto* chart = Find<QChartView>(*form_, "Chart3");
    QCOMPARE(chart->geometry(), QRect(80, 16, 313, 193));
    const QPoint plotAt = Find<QPushButton>(*form_, "Button3")->pos();
    form_->resize(form_->size() + QSize(200, 150));
    QTRY_COMPARE(chart->geometry(), QRect(80, 16, 513, 343));
    QCOMPARE(Find<QPushButton>(*form_, "Button3")->pos(), plotAt + QPoint(200, 150));
    QVERIFY(!chart->geometry().intersects(Find<QLabel>(*form_, "Label24")->geometry()));
  }
};

QTEST_MAIN(StatisticsPageTest)
#include "statistics_page_test.moc"
