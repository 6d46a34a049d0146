#include <QAction>
#include <QStatusBar>
#include <QToolButton>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <array>
#include <memory>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/trace_views.h"

namespace {

constexpr int TickLimit = 100000;

struct RunSeen {
  int initialTicks = 0;  // ticks that found the path done
  bool lastTickWasInitial = false;
};

// Fires ticks while the run goes on, as the timer would.
RunSeen TickUntilStopped(const TForm1& form) {
  RunSeen seen;
  for (int tick = 0; tick < TickLimit && RunTimer(form).isActive(); ++tick) {
    seen.lastTickWasInitial = form.Simulation().PathDone;
    Tick(form);
    if (seen.lastTickWasInitial) ++seen.initialTicks;
  }
  if (RunTimer(form).isActive()) qFatal("the run did not stop within %d ticks", TickLimit);
  return seen;
}

void TickUntilPathDone(const TForm1& form) {
  for (int tick = 0; tick < TickLimit && !form.Simulation().PathDone; ++tick) Tick(form);
}

QString RunCaption(const TForm1& form) { return Find<QAction>(form, "Run2")->text(); }

QAction& RunToEnd(const TForm1& form) { return *Find<QAction>(form, "RunToEnd1"); }

// Waits, handling events, for Run to end to leave its last counts in the window.
void WaitForRunToEnd(const TForm1& form) {
  QTRY_VERIFY_WITH_TIMEOUT(!Find<QTimer>(form, "FastRunTimer")->isActive(), 120000);
}

double Total(const std::array<double, photonsim::HistogramBins>& histogram) {
  return std::accumulate(histogram.begin(), histogram.end(), 0.0);
}

bool IsZero(const std::array<double, photonsim::HistogramBins>& histogram) {
  for (double count : histogram)
    if (count != 0.0) return false;
  return true;
}

// The count column of photonsim-batch's histogram for `paths` default paths.
std::array<double, photonsim::HistogramBins> BatchHistogram(int paths) {
  QTemporaryDir folder;
  const QString file = folder.filePath("histogram.csv");
  QProcess batch;
  batch.start(PHOTONSIM_BATCH_EXE, {"--paths", QString::number(paths), "--histogram", file});
  if (!batch.waitForFinished(60000) || batch.exitCode() != 0) qFatal("photonsim-batch failed");
  QFile csv(file);
  if (!csv.open(QIODevice::ReadOnly)) qFatal("no histogram written");
  const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
  if (rows.size() != photonsim::HistogramBins + 1) qFatal("histogram has %d rows", int(rows.size()));
  std::array<double, photonsim::HistogramBins> counts{};
  for (int bin = 0; bin < photonsim::HistogramBins; ++bin) counts[bin] = rows[bin + 1].split(',').at(3).toDouble();
  return counts;
}

}  // namespace

class AutomaticRunTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  void autoRunBeforeInitialDoesNothing() {
    ClickButton(*form_, "ToolButton7");
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(RunCaption(*form_), QString("&Run..."));
    QVERIFY(PictureOf(*form_, "Image1").isNull());
  }

  // AutoRun performs the menu item's click, which a disabled item ignores.
  void autoRunFollowsTheMenuItemsEnabledState() {
    ClickButton(*form_, "ToolButton4");
    Find<QAction>(*form_, "Run2")->setEnabled(false);
    ClickButton(*form_, "ToolButton7");
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(RunCaption(*form_), QString("&Run..."));
  }

  // Drawing the medium comes first: when it fails, nothing else of the start happens.
  void aFailingStartLeavesTheRunStopped() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit8", "1e10");  // a sphere's outline beyond the 32-bit pixel range
    ClickButton(*form_, "ToolButton4");
    bool runningWhileShown = true;
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton7"); },
                                           [&] { runningWhileShown = RunTimer(*form_).isActive(); });
    QCOMPARE(box.times, 1);
    QCOMPARE(box.text, QString("Invalid floating point operation."));
    QVERIFY(!runningWhileShown);
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(RunCaption(*form_), QString("&Run..."));
    QCOMPARE(form_->Simulation().FlightHistogram[6], 1.0);
  }

  // A path stepped by hand counts in the histogram until a run starts.
  void startingDrawsTheMediumAndZeroesTheHistogram() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    QVERIFY(form_->Simulation().PathDone);
    QCOMPARE(form_->Simulation().FlightHistogram[6], 1.0);

    ClickButton(*form_, "ToolButton7");
    QVERIFY(RunTimer(*form_).isActive());
    QCOMPARE(RunTimer(*form_).interval(), 10);
    QVERIFY(!RunTimer(*form_).isSingleShot());
    QCOMPARE(RunCaption(*form_), QString("Stop"));
    QVERIFY(IsZero(form_->Simulation().FlightHistogram));
    const QImage& trace = PictureOf(*form_, "Image1");
    QVERIFY(PixelsOf(trace, photonsim::Blue).empty());
    QVERIFY(!IsWhite(trace));
    // Starting continues the finished path: the first tick is its Initial.
    QCOMPARE(form_->Simulation().TracingCount, 0);
    Tick(*form_);
    QCOMPARE(form_->Simulation().TracingCount, 1);
    QVERIFY(!form_->Simulation().PathDone);
  }

  void runStopsOnTheTickAfterTheLastPath_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("paths");
    QTest::addColumn<QString>("lastTracingShown");
    QTest::newRow("limit 0: one path") << "0" << 1 << "0";
    QTest::newRow("limit 3: four paths") << "3" << 4 << "3";
    QTest::newRow("negative limit: one path") << "-2" << 1 << "0";
  }

  void runStopsOnTheTickAfterTheLastPath() {
    QFETCH(QString, limit);
    QFETCH(int, paths);
    QFETCH(QString, lastTracingShown);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", limit);
    ClickButton(*form_, "ToolButton4");
    ChooseMenuItem(*form_, "Run1", "Run2");

    const RunSeen run = TickUntilStopped(*form_);
    QCOMPARE(run.initialTicks, paths);
    QVERIFY(run.lastTickWasInitial);
    QCOMPARE(RunCaption(*form_), QString("Run..."));
    QCOMPARE(form_->Simulation().TracingCount, 0);
    // A freshly initialised path is left behind.
    QVERIFY(!form_->Simulation().PathDone);
    QCOMPARE(TextOf(*form_, "Label26"), QString("Go"));
    QCOMPARE(TextOf(*form_, "Edit3"), lastTracingShown);
  }

  void stoppingByHandKeepsTheCount() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "2");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    TickUntilPathDone(*form_);
    Tick(*form_);
    QCOMPARE(form_->Simulation().TracingCount, 1);

    const auto histogram = form_->Simulation().FlightHistogram;
    QVERIFY(!IsZero(histogram));
    ChooseMenuItem(*form_, "Run1", "Run2");
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(RunCaption(*form_), QString("Run..."));
    QCOMPARE(form_->Simulation().TracingCount, 1);
    QCOMPARE(form_->Simulation().FlightHistogram, histogram);

    for (int step = 0; step < TickLimit && !form_->Simulation().PathDone; ++step) ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton7");
    QVERIFY(IsZero(form_->Simulation().FlightHistogram));
    const RunSeen rest = TickUntilStopped(*form_);
    QCOMPARE(rest.initialTicks, 2);
    QCOMPARE(form_->Simulation().TracingCount, 0);
  }

  // The run stops before the error shows, so the box shows once however long
  // it stays up, and the field can be corrected.
  void failingTickStopsTheRunThenShowsTheErrorOnce() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    for (int path = 0; path < 2; ++path) {
      TickUntilPathDone(*form_);
      Tick(*form_);
    }
    TickUntilPathDone(*form_);
    QCOMPARE(form_->Simulation().TracingCount, 2);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "x");

    bool runningWhileShown = true;
    QString captionWhileShown;
    const ErrorBoxSeen box = WatchErrorBox(
        [this] {
          Tick(*form_);
          QTest::qWait(50);
        },
        [&] {
          runningWhileShown = RunTimer(*form_).isActive();
          captionWhileShown = RunCaption(*form_);
        });
    QCOMPARE(box.times, 1);
    QCOMPARE(box.text, QString("'x' is not a valid integer value."));
    QVERIFY(!runningWhileShown);
    QCOMPARE(captionWhileShown, QString("Run..."));
    QCOMPARE(form_->Simulation().TracingCount, 2);

    TypeInto(*form_, "Edit7", "4000");
    ClickButton(*form_, "ToolButton7");
    Tick(*form_);
    QCOMPARE(form_->Simulation().TracingCount, 3);
    QVERIFY(!form_->Simulation().PathDone);
  }

  // The batch runner's K paths are the window's run with limit K - 1, and
  // the chart shows them.
  void runHistogramEqualsTheBatchRunners() {
    constexpr int Limit = 40;
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", QString::number(Limit));
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    TickUntilStopped(*form_);

    const auto expected = BatchHistogram(Limit + 1);
    QVERIFY(!IsZero(expected));
    QCOMPARE(form_->Simulation().FlightHistogram, expected);

    ClickButton(*form_, "ToolButton8");
    auto* series = qobject_cast<QLineSeries*>(Find<QChartView>(*form_, "Chart3")->chart()->series().at(0));
    QCOMPARE(series->count(), photonsim::HistogramBins);
    for (int bin = 0; bin < photonsim::HistogramBins; ++bin) QCOMPARE(series->at(bin).y(), expected[bin]);
    const double largest = *std::max_element(expected.begin(), expected.end());
    for (QAbstractAxis* axis : series->attachedAxes())
      if (axis->orientation() == Qt::Vertical) QVERIFY(qobject_cast<QValueAxis*>(axis)->max() >= largest);
  }

  // Run to end leaves the window as the ticks of the automatic run leave it:
  // the same counts, outputs, end marks and next path, taken up part way
  // through the first path.
  void runToEndLeavesWhatTheAutomaticRunLeaves() {
    constexpr int Limit = 60;
    const auto setUp = [](const TForm1& form) {
      ClickButton(form, "ToolButton11");
      TypeInto(form, "Edit17", QString::number(Limit));
      TypeInto(form, "Edit8", "4");
      ClickButton(form, "ToolButton4");
      ClickButton(form, "ToolButton6");
    };
    setUp(*form_);
    ClickButton(*form_, "ToolButton7");
    TickUntilStopped(*form_);

    TForm1 fast;
    fast.show();
    setUp(fast);
    RunToEnd(fast).trigger();
    QVERIFY(RunToEnd(fast).isChecked());
    QVERIFY(!Find<QToolButton>(fast, "ToolButton4")->isEnabled());
    WaitForRunToEnd(fast);
    QVERIFY(!RunToEnd(fast).isChecked());
    QVERIFY(Find<QToolButton>(fast, "ToolButton4")->isEnabled());

    const photonsim::SimulationState& designed = form_->Simulation();
    const photonsim::SimulationState& traced = fast.Simulation();
    QCOMPARE(traced.FlightHistogram, designed.FlightHistogram);
    QVERIFY(Total(traced.FlightHistogram) > 10);  // many paths, not the first alone
    QCOMPARE(traced.TracingCount, designed.TracingCount);
    QCOMPARE(traced.RandomSeed, designed.RandomSeed);
    QCOMPARE(traced.PathDone, designed.PathDone);
    QCOMPARE(traced.PosX, designed.PosX);
    for (const char* output : {"Edit2", "Edit3", "Edit5", "Edit6"}) QCOMPARE(TextOf(fast, output), TextOf(*form_, output));
    for (const char* picture : {"Image2", "Image3", "Image4"}) QVERIFY(PictureOf(fast, picture) == PictureOf(*form_, picture));
  }

  void runToEndCountsWhatTheBatchRunnerCounts() {
    constexpr int Limit = 3000;
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", QString::number(Limit));
    ClickButton(*form_, "ToolButton4");
    RunToEnd(*form_).trigger();
    WaitForRunToEnd(*form_);
    const auto expected = BatchHistogram(Limit + 1);
    QCOMPARE(form_->Simulation().FlightHistogram, expected);
    QCOMPARE(form_->Simulation().TracingCount, 0);
    const auto unbinned = static_cast<long long>(Limit + 1 - Total(expected));
    QVERIFY(unbinned > 0);
    QVERIFY(TextOf(*form_, "UnbinnedLabel").startsWith(QString("%1 of %2 paths").arg(unbinned).arg(Limit + 1)));
    QVERIFY(form_->statusBar()->currentMessage().startsWith(QString("%1 of %1 paths").arg(Limit)));
  }

  // Stopped part way, the run keeps the paths it counted: the first ones of
  // the batch runner's, with the count where the automatic run would stand.
  void stoppingRunToEndKeepsWhatItCounted() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "1000000");
    ClickButton(*form_, "ToolButton4");
    RunToEnd(*form_).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(form_->Simulation().FlightHistogram[20] > 0, 60000);
    RunToEnd(*form_).trigger();
    WaitForRunToEnd(*form_);
    const std::int32_t count = form_->Simulation().TracingCount;
    QVERIFY(count > 1 && count < 1000000);
    QVERIFY(!form_->Simulation().PathDone);
    // Path 0 stepped here, then count - 1 paths on the cores.
    QCOMPARE(form_->Simulation().FlightHistogram, BatchHistogram(count));
  }
  // F2 Initial, F3 a step, F5 the automatic run, Ctrl+F5 Run to end.
  void keysStartEachCommandAndShowInTooltipsAndMenus() {
    QVERIFY(Find<QToolButton>(*form_, "ToolButton4")->toolTip().endsWith("(F2)"));
    QVERIFY(Find<QToolButton>(*form_, "ToolButton6")->toolTip().endsWith("(F3)"));
    QVERIFY(Find<QToolButton>(*form_, "ToolButton7")->toolTip().endsWith("(F5)"));
    QCOMPARE(Find<QAction>(*form_, "Run2")->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(RunToEnd(*form_).shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));

    QTest::keyClick(form_.get(), Qt::Key_F2);
    QTRY_VERIFY(Find<QAction>(*form_, "Run2")->isEnabled());
    QTest::keyClick(form_.get(), Qt::Key_F3);
    QTRY_COMPARE(form_->Simulation().ScatterCount, 1);
    QTest::keyClick(form_.get(), Qt::Key_F5);
    QTRY_VERIFY(RunTimer(*form_).isActive());
    QVERIFY(Find<QToolButton>(*form_, "ToolButton7")->isChecked());
    QTest::keyClick(form_.get(), Qt::Key_F5);
    QTRY_VERIFY(!RunTimer(*form_).isActive());
    QVERIFY(!Find<QToolButton>(*form_, "ToolButton7")->isChecked());
  }
};

QTEST_MAIN(AutomaticRunTest)
#include "automatic_run_test.moc"
