#include <QAction>
#include <QStatusBar>
#include <QToolButton>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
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
void WaitForRunToEnd(const TForm1& form) { QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(form).isChecked(), RunDeadlineMs); }

bool RunToEndGoesOn(const TForm1& form) {
  return Find<QTimer>(form, "CurrentPathTimer")->isActive() || Find<QTimer>(form, "FastRunTimer")->isActive();
}

QString StoppedStatus(long long paths, long long trapped) {
  return QString("Stopped: %1 %2 counted (%3 trapped)").arg(paths).arg(paths == 1 ? "path" : "paths").arg(trapped);
}

double Total(const std::array<double, photonsim::HistogramBins>& histogram) {
  return std::accumulate(histogram.begin(), histogram.end(), 0.0);
}

bool IsZero(const std::array<double, photonsim::HistogramBins>& histogram) {
  for (double count : histogram)
    if (count != 0.0) return false;
  return true;
}

// What photonsim-batch counts: its histogram's count column and, from its
// summary, the trapped paths and those that reached a wall in no bin.
struct BatchCounts {
  std::array<double, photonsim::HistogramBins> histogram{};
  long long trapped = -1;
  long long unbinned = -1;
};

long long SummaryFigure(const QByteArray& summary, const char* name) {
  const QRegularExpression line(QString("^%1: (\\d+)$").arg(name), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(QString::fromUtf8(summary));
  if (!match.hasMatch()) qFatal("no '%s' in the summary", name);
  return match.captured(1).toLongLong();
}

BatchCounts RunBatch(const QStringList& options) {
  QTemporaryDir folder;
  const QString file = folder.filePath("histogram.csv");
  QProcess batch;
  batch.start(PHOTONSIM_BATCH_EXE, options + QStringList{"--histogram", file});
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) qFatal("photonsim-batch failed");
  QFile csv(file);
  if (!csv.open(QIODevice::ReadOnly)) qFatal("no histogram written");
  const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
  if (rows.size() != photonsim::HistogramBins + 1) qFatal("histogram has %d rows", int(rows.size()));
  BatchCounts counts;
  for (int bin = 0; bin < photonsim::HistogramBins; ++bin)
    counts.histogram[bin] = rows[bin + 1].split(',').at(3).toDouble();
  const QByteArray summary = batch.readAllStandardOutput();
  counts.trapped = SummaryFigure(summary, "trapped paths");
  counts.unbinned = SummaryFigure(summary, "not counted in any bin");
  return counts;
}

// The count column of photonsim-batch's histogram for `paths` default paths.
std::array<double, photonsim::HistogramBins> BatchHistogram(int paths) {
  return RunBatch({"--paths", QString::number(paths)}).histogram;
}

// The batch runner's counts for the first `paths` paths of the dense medium.
BatchCounts DenseBatch(long long paths, std::int32_t maxScatterings = photonsim::DefaultMaxScatterings) {
  return RunBatch(DenseMediumOptions +
                  QStringList{"--paths", QString::number(paths), "--max-scatterings", QString::number(maxScatterings)});
}

// A sparse medium whose walls reflect 0.7 of what reaches them and whose
// output interface reflects 0.3: photonsim-batch's options, and the window's
// fields with the run's path limit.
const QStringList ReflectingMediumOptions = {"--scatterers", "100", "--radius", "0.5", "--lx", "7", "--ly", "7",
                                             "--l", "7", "--wall-reflection", "0.7", "--output-reflection", "0.3"};

void SetUpReflectingMedium(const QWidget& form, int pathLimit) {
  ClickButton(form, "ToolButton11");
  const std::pair<const char*, QString> fields[] = {
      {"Edit7", "100"}, {"Edit8", "0.5"},  {"Edit9", "7"},  {"Edit10", "7"},
      {"Edit11", "7"},  {"Edit15", "0.7"}, {"Edit16", "0.3"}, {"Edit17", QString::number(pathLimit)}};
  for (const auto& [field, text] : fields) TypeInto(form, field, text);
  ClickButton(form, "ToolButton4");
}

QByteArray FileContents(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(fileName));
  return file.readAll();
}

// What Save Histogram as CSV writes.
QByteArray SavedHistogram(const QWidget& form) {
  QTemporaryDir folder;
  const QString file = folder.filePath("histogram.csv");
  AnswerFileDialogs(file, [&form] { ChooseMenuItem(form, "File1", "SaveHistogram1"); });
  return FileContents(file);
}

QByteArray BatchHistogramFile(const QStringList& options) {
  QTemporaryDir folder;
  const QString file = folder.filePath("histogram.csv");
  QProcess batch;
  batch.start(PHOTONSIM_BATCH_EXE, options + QStringList{"--histogram", file});
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) qFatal("photonsim-batch failed");
  return FileContents(file);
}

// The column's total over the bins, and whether any bin differs from the count column's.
struct ColumnSeen {
  double total = 0;
  bool differsFromCount = false;
};

ColumnSeen Column(const QByteArray& csv, int column) {
  ColumnSeen seen;
  const QList<QByteArray> rows = csv.trimmed().split('\n');
  for (qsizetype row = 1; row < rows.size(); ++row) {
    const QList<QByteArray> cells = rows[row].split(',');
    seen.total += cells.at(column).toDouble();
    if (cells.at(column) != cells.at(3)) seen.differsFromCount = true;
  }
  return seen;
}

// What the statistics page says of the paths in no bin after PLOT.
QString NoBinNote(TForm1& form) {
  ClickButton(form, "ToolButton8");
  return TextOf(form, "UnbinnedLabel");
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

  // The page is checked first: a field that no longer converts refuses the
  // start, named, and nothing of the start happens.
  void aFailingStartLeavesTheRunStopped() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "x");
    bool runningWhileShown = true;
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton7"); },
                                           [&] { runningWhileShown = RunTimer(*form_).isActive(); });
    QCOMPARE(box.times, 1);
    QCOMPARE(box.text, QString("# of Scatterer: 'x' is not a valid integer value."));
    QVERIFY(!runningWhileShown);
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(RunCaption(*form_), QString("&Run..."));
    QCOMPARE(form_->Simulation().FlightHistogram[6], 1.0);
    QVERIFY(PictureOf(*form_, "Image1").pixel(0, 0) == photonsim::White);
  }

  // Set-ups Initial and the steps take, whose spheres are far wider than the
  // trace view: each covers the whole picture, which AutoRun then shows all red.
  void autoRunTakesSpheresWiderThanThePicture_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("radius 1e9") << "Edit8" << "1e9";
    QTest::newRow("radius 1e100") << "Edit8" << "1e100";
    QTest::newRow("L = 1e-9") << "Edit11" << "1e-9";
  }

  void autoRunTakesSpheresWiderThanThePicture() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "1");
    TypeInto(*form_, field.toLatin1(), text);
    ClickButton(*form_, "ToolButton4");
    const ErrorBoxSeen box = WatchErrorBox([this] {
      ClickButton(*form_, "ToolButton7");
      QVERIFY(RunTimer(*form_).isActive());
      const QImage& trace = PictureOf(*form_, "Image1");
      QCOMPARE(PixelsOf(trace, photonsim::Red).size(), std::size_t(trace.width()) * std::size_t(trace.height()));
      TickUntilStopped(*form_);
    });
    QVERIFY2(!box.shown, qPrintable(box.text));
    QVERIFY2(StatusOf(*form_).startsWith("Done: 2 paths in "), qPrintable(StatusOf(*form_)));
  }

  // A path finished by hand before a run is the one its first tick counts:
  // it stays in the run, as the batch runner's path 0.
  void aPathFinishedByHandBeforeARunIsTheRunsFirst() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "2");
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
    QCOMPARE(RunStartOf(*form_), QString("New run"));
    QCOMPARE(form_->Simulation().FlightHistogram[6], 1.0);
    QCOMPARE(Total(form_->Simulation().FlightHistogram), 1.0);
    const QImage& trace = PictureOf(*form_, "Image1");
    QVERIFY(PixelsOf(trace, photonsim::Blue).empty());
    QVERIFY(!IsWhite(trace));
    // Starting continues the finished path: the first tick is its Initial.
    QCOMPARE(form_->Simulation().TracingCount, 0);
    Tick(*form_);
    QCOMPARE(form_->Simulation().TracingCount, 1);
    QVERIFY(!form_->Simulation().PathDone);
    TickUntilStopped(*form_);
    QCOMPARE(form_->Simulation().FlightHistogram, BatchHistogram(3));
    QVERIFY2(StatusOf(*form_).startsWith("Done: 3 paths in "), qPrintable(StatusOf(*form_)));
    QCOMPARE(TextOf(*form_, "Edit3"), QString("3"));
  }

  void runStopsOnTheTickAfterTheLastPath_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("paths");
    QTest::addColumn<QString>("tracingShown");  // the run's paths, as the status bar counts them
    QTest::newRow("limit 0: one path") << "0" << 1 << "1";
    QTest::newRow("limit 3: four paths") << "3" << 4 << "4";
  }

  void runStopsOnTheTickAfterTheLastPath() {
    QFETCH(QString, limit);
    QFETCH(int, paths);
    QFETCH(QString, tracingShown);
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
    QCOMPARE(TextOf(*form_, "Edit3"), tracingShown);
    QVERIFY2(StatusOf(*form_).startsWith("Done: " + tracingShown + (paths == 1 ? " path in " : " paths in ")),
             qPrintable(StatusOf(*form_)));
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

    // Path 1 finished by hand belongs to the run, which carries on with it.
    for (int step = 0; step < TickLimit && !form_->Simulation().PathDone; ++step) ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton7");
    QCOMPARE(RunStartOf(*form_), QString("Carrying on: 2 paths so far"));
    const RunSeen rest = TickUntilStopped(*form_);
    QCOMPARE(rest.initialTicks, 2);
    QCOMPARE(form_->Simulation().TracingCount, 0);
    QCOMPARE(form_->Simulation().FlightHistogram, BatchHistogram(3));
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
    QCOMPARE(box.text, QString("# of Scatterer: 'x' is not a valid integer value."));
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

  // Each exit's share goes to the histogram of its face: the ticking run and
  // Run to end save the file photonsim-batch writes, bit for bit, and mark
  // the same exits on the pictures.
  void faceHistogramsOfReflectingWallsAreTheBatchRunners() {
    constexpr int Limit = 40;
    SetUpReflectingMedium(*form_, Limit);
    ClickButton(*form_, "ToolButton7");
    TickUntilStopped(*form_);
    TForm1 fast;
    fast.show();
    SetUpReflectingMedium(fast, Limit);
    RunToEnd(fast).trigger();
    WaitForRunToEnd(fast);

    const QByteArray expected = BatchHistogramFile(ReflectingMediumOptions + QStringList{"--paths", QString::number(Limit + 1)});
    QVERIFY(expected.startsWith("bin,from,to,count,transmitted,reflected,sides\n"));
    for (int face = 4; face <= 6; ++face) {
      const ColumnSeen column = Column(expected, face);
      QVERIFY2(column.total > 0 && column.differsFromCount, qPrintable(QString("column %1").arg(face)));
    }
    QCOMPARE(SavedHistogram(*form_), expected);
    QCOMPARE(SavedHistogram(fast), expected);
    for (const char* picture : {"Image2", "Image3", "Image4"}) {
      QVERIFY(!IsBlank(PictureOf(*form_, picture)));
      QCOMPARE(PictureOf(fast, picture), PictureOf(*form_, picture));
    }

    // AutoRun's start empties every face's histogram with the total.
    ClickButton(*form_, "ToolButton7");
    ClickButton(*form_, "ToolButton7");
    const QByteArray emptied = SavedHistogram(*form_);
    for (int column = 3; column <= 6; ++column) QCOMPARE(Column(emptied, column).total, 0.0);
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
    QVERIFY2(StatusOf(*form_).startsWith(QString("Done: %1 paths in ").arg(Limit + 1)), qPrintable(StatusOf(*form_)));
  }

  // Stopped part way, the run keeps the paths it counted: the first ones of
  // the batch runner's, with the count where the automatic run would stand.
  void stoppingRunToEndKeepsWhatItCounted() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "1000000");
    ClickButton(*form_, "ToolButton4");
    RunToEnd(*form_).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(form_->Simulation().FlightHistogram[20] > 0, RunDeadlineMs);
    RunToEnd(*form_).trigger();
    WaitForRunToEnd(*form_);
    const std::int32_t count = form_->Simulation().TracingCount;
    QVERIFY(count > 1 && count < 1000000);
    QVERIFY(!form_->Simulation().PathDone);
    // Path 0 stepped here, then count - 1 paths on the cores.
    QCOMPARE(form_->Simulation().FlightHistogram, BatchHistogram(count));
  }
  // With a limit the ticks can reach, the paths that reach it end there, in
  // no bin and on no wall picture, as in the batch runner and in Run to end,
  // and the statistics page names them beside the paths in no bin.
  void trappedPathsCountInNoBinAsInTheBatchRunner() {
    constexpr int Limit = 39;
    constexpr std::int32_t MaxScatterings = 50;
    const BatchCounts expected = DenseBatch(Limit + 1, MaxScatterings);
    QVERIFY(expected.trapped > 0 && expected.trapped < Limit + 1);
    const QString trappedNote = QString("; %1 more were trapped at 50 scatterings").arg(expected.trapped);

    TForm1 ticked(nullptr, MaxScatterings);
    ticked.show();
    SetUpDenseMedium(ticked, Limit);
    ClickButton(ticked, "ToolButton4");
    ClickButton(ticked, "ToolButton7");
    const RunSeen run = TickUntilStopped(ticked);
    QCOMPARE(run.initialTicks, Limit + 1);
    QCOMPARE(ticked.Simulation().FlightHistogram, expected.histogram);
    const QString note = NoBinNote(ticked);
    QVERIFY2(note.startsWith(QString("%1 of %2 paths").arg(expected.unbinned).arg(Limit + 1)), qPrintable(note));
    QVERIFY2(note.endsWith(trappedNote), qPrintable(note));

    TForm1 fast(nullptr, MaxScatterings);
    fast.show();
    SetUpDenseMedium(fast, Limit);
    ClickButton(fast, "ToolButton4");
    RunToEnd(fast).trigger();
    WaitForRunToEnd(fast);
    QCOMPARE(fast.Simulation().FlightHistogram, expected.histogram);
    QCOMPARE(fast.Simulation().TracingCount, 0);
    QCOMPARE(NoBinNote(fast), note);
    for (const char* picture : {"Image2", "Image3", "Image4"})
      QVERIFY(PictureOf(fast, picture) == PictureOf(ticked, picture));
    for (const char* output : {"Edit2", "Edit3", "Edit5", "Edit6"})
      QCOMPARE(TextOf(fast, output), TextOf(ticked, output));
  }

  // Run one step is the user's own: it goes past the limit, and the
  // automatic run then ends that path as trapped at its first step.
  void stepsByHandGoPastTheLimit() {
    constexpr std::int32_t MaxScatterings = 3;
    TForm1 form(nullptr, MaxScatterings);
    form.show();
    SetUpDenseMedium(form, 100);
    for (int path = 0; path <= 3; ++path) ClickButton(form, "ToolButton4");
    for (int step = 0; step < 100 && !form.Simulation().PathDone; ++step) ClickButton(form, "ToolButton6");
    QVERIFY(form.Simulation().PathDone);
    QVERIFY(form.Simulation().ScatterCount > MaxScatterings);
    QCOMPARE(Total(form.Simulation().FlightHistogram), 1.0);  // path 3 reached the wall in a bin

    ClickButton(form, "ToolButton4");  // path 4, which reaches no wall for a long while
    for (int step = 0; step < 5; ++step) ClickButton(form, "ToolButton6");
    QVERIFY(!form.Simulation().PathDone);
    QCOMPARE(form.Simulation().ScatterCount, 5);
    std::vector<QImage> marks;
    for (const char* picture : {"Image2", "Image3", "Image4"}) marks.push_back(PictureOf(form, picture).copy());
    ClickButton(form, "ToolButton7");
    Tick(form);
    QVERIFY(form.Simulation().PathDone);
    QCOMPARE(form.Simulation().ScatterCount, 6);
    QCOMPARE(TextOf(form, "Edit6"), QString("6"));
    QCOMPARE(TextOf(form, "Label26"), QString("Stop"));
    QVERIFY(IsZero(form.Simulation().FlightHistogram));
    QCOMPARE(PictureOf(form, "Image2"), marks[0]);
    QCOMPARE(PictureOf(form, "Image3"), marks[1]);
    QCOMPARE(PictureOf(form, "Image4"), marks[2]);
    Tick(form);
    QCOMPARE(form.Simulation().TracingCount, 1);
    ClickButton(form, "ToolButton7");
    const QString note = NoBinNote(form);
    QVERIFY2(note.startsWith("0 of 1 path lie in no bin") && note.endsWith("; 1 more was trapped at 3 scatterings"),
             qPrintable(note));
  }

  // Stopped inside a path of a million scatterings, Run to end ends at once;
  // started again it carries on the same run, its histogram included, so
  // that the two parts count what the batch runner counts for them together.
  void runToEndStoppedInsideALongPathCarriesOnWithItsHistogram() {
    SetUpDenseMedium(*form_, 100000);
    ClickButton(*form_, "ToolButton4");
    RunToEnd(*form_).trigger();
    QTest::qWait(1000);  // path 4 alone takes longer
    QElapsedTimer stopping;
    stopping.start();
    RunToEnd(*form_).trigger();
    QVERIFY(stopping.elapsed() < 10000);  // catches a hang, not a speed
    QVERIFY(!RunToEnd(*form_).isChecked());
    QVERIFY(!RunToEndGoesOn(*form_));
    QVERIFY(Find<QToolButton>(*form_, "ToolButton4")->isEnabled());
    const std::int32_t first = form_->Simulation().TracingCount;
    QVERIFY(first >= 1);
    QCOMPARE(StatusOf(*form_), StoppedStatus(first, DenseBatch(first).trapped));
    QVERIFY(Total(form_->Simulation().FlightHistogram) > 0);

    RunToEnd(*form_).trigger();
    QVERIFY(RunToEnd(*form_).isChecked());
    QTest::qWait(1000);
    RunToEnd(*form_).trigger();
    QVERIFY(!RunToEndGoesOn(*form_));
    const std::int32_t second = form_->Simulation().TracingCount;
    QVERIFY(second >= first);
    const BatchCounts expected = DenseBatch(second);
    QCOMPARE(form_->Simulation().FlightHistogram, expected.histogram);
    QCOMPARE(StatusOf(*form_), StoppedStatus(second, expected.trapped));
    QCOMPARE(TextOf(*form_, "Edit3"), QString::number(second));
    QVERIFY(NoBinNote(*form_).startsWith(QString("%1 of %2 paths").arg(expected.unbinned).arg(second)));
  }

  // Stopped while a core is inside path 4's million scatterings, Run to end
  // keeps paths 0 to 3; started again, it carries the run on, stopped again
  // while it finishes path 4 here, and once more to the run's end: the
  // whole run's histogram, count and note, as the batch runner counts it.
  void runToEndStoppedTwiceAndResumedEndsWithTheWholeRunsHistogram() {
    constexpr int Paths = 8;
    SetUpDenseMedium(*form_, Paths - 1);
    ClickButton(*form_, "ToolButton4");
    RunToEnd(*form_).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(TextOf(*form_, "Edit3").toInt() >= 2 || !RunToEnd(*form_).isChecked(), RunDeadlineMs);
    RunToEnd(*form_).trigger();
    WaitForRunToEnd(*form_);
    const std::int32_t first = form_->Simulation().TracingCount;
    QVERIFY2(first >= 2 && first < Paths, qPrintable(StatusOf(*form_)));
    const BatchCounts part = DenseBatch(first);
    QCOMPARE(form_->Simulation().FlightHistogram, part.histogram);

    RunToEnd(*form_).trigger();
    QCOMPARE(RunStartOf(*form_), QString("Carrying on: %1 paths so far").arg(first));
    QVERIFY(Find<QTimer>(*form_, "CurrentPathTimer")->isActive());
    RunToEnd(*form_).trigger();
    QVERIFY(!RunToEndGoesOn(*form_));
    QCOMPARE(form_->Simulation().FlightHistogram, part.histogram);

    RunToEnd(*form_).trigger();
    QCOMPARE(RunStartOf(*form_), QString("Carrying on: %1 paths so far").arg(first));
    WaitForRunToEnd(*form_);
    const BatchCounts whole = DenseBatch(Paths);
    QCOMPARE(form_->Simulation().FlightHistogram, whole.histogram);
    QVERIFY2(StatusOf(*form_).startsWith(QString("Done: %1 paths in ").arg(Paths)), qPrintable(StatusOf(*form_)));
    QCOMPARE(TextOf(*form_, "Edit3"), QString::number(Paths));
    QVERIFY(NoBinNote(*form_).startsWith(QString("%1 of %2 paths").arg(whole.unbinned).arg(Paths)));
  }

  void stoppingTheAutomaticRunSaysWhatItCounted_data() {
    QTest::addColumn<bool>("dense");
    QTest::addColumn<int>("paths");
    QTest::newRow("one path") << false << 1;
    QTest::newRow("three paths") << false << 3;
    QTest::newRow("dense medium, some trapped") << true << 12;
  }

  void stoppingTheAutomaticRunSaysWhatItCounted() {
    QFETCH(bool, dense);
    QFETCH(int, paths);
    constexpr std::int32_t MaxScatterings = 50;
    TForm1 form(nullptr, MaxScatterings);
    form.show();
    if (dense) SetUpDenseMedium(form, 100);
    ClickButton(form, "ToolButton4");
    ClickButton(form, "ToolButton7");
    for (int tick = 0; tick < TickLimit && form.Simulation().TracingCount < paths; ++tick) Tick(form);
    QCOMPARE(form.Simulation().TracingCount, paths);
    ClickButton(form, "ToolButton7");
    QVERIFY(!RunTimer(form).isActive());
    const long long trapped = dense ? DenseBatch(paths, MaxScatterings).trapped : 0;
    QVERIFY(!dense || trapped > 0);
    QCOMPARE(StatusOf(form), StoppedStatus(paths, trapped));
  }

  // The rate is the paths counted over the time since the start, shown on
  // every tick: a long path brings it down while it lasts.
  void rateFollowsTheClockThroughALongPath() {
    SetUpDenseMedium(*form_, 100);
    for (int path = 0; path <= 3; ++path) ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    QElapsedTimer sinceStart;
    sinceStart.start();
    TickUntilPathDone(*form_);
    Tick(*form_);  // path 3 counted, path 4 begins
    QTest::qWait(1100);
    const qint64 waited = sinceStart.elapsed();  // the window's clock started before this one
    Tick(*form_);
    QVERIFY(!form_->Simulation().PathDone);
    const QRegularExpressionMatch shown =
        QRegularExpression("^1 of 101 paths, (\\d+) paths/s, (\\d+) s left$").match(StatusOf(*form_));
    QVERIFY2(shown.hasMatch(), qPrintable(StatusOf(*form_)));
    const long long rate = shown.captured(1).toLongLong();
    const long long left = shown.captured(2).toLongLong();
    QVERIFY2(rate * waited <= 1000, qPrintable(StatusOf(*form_)));
    QVERIFY2(left >= 100 * waited / 1000, qPrintable(StatusOf(*form_)));
  }

  void aStoppedRunCarriesOnOnlyWithItsParameters_data() {
    QTest::addColumn<bool>("byRunToEnd");
    QTest::addColumn<QString>("field");  // none: nothing changed and no Initial
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("option");  // photonsim-batch's for the changed field
    QTest::addColumn<bool>("initial");    // pressed after the change
    QTest::newRow("AutoRun, nothing changed") << false << QString() << QString() << QString() << false;
    QTest::newRow("Run to end, nothing changed") << true << QString() << QString() << QString() << false;
    QTest::newRow("AutoRun after the radius changed") << false << "Edit8" << "4" << "--radius" << true;
    QTest::newRow("Run to end after the wall reflection changed")
        << true << "Edit15" << "0.5" << "--wall-reflection" << true;
    QTest::newRow("Run to end after the output reflection changed")
        << true << "Edit16" << "0.25" << "--output-reflection" << true;
    // The start's own Initial is then the fourth, of path 3.
    QTest::newRow("AutoRun after the count changed, no Initial") << false << "Edit7" << "0" << "--scatterers" << false;
    QTest::newRow("Run to end after the wall reflection changed, no Initial")
        << true << "Edit15" << "0.5" << "--wall-reflection" << false;
  }

  // Stopped after two of its six paths, the run carries on while the
  // parameters are its own; once Initial reads others, the next start is a
  // new run of six paths from that Initial's, path 3 as the batch runner
  // numbers them. Status bar, note and Number of Tracing give one count.
  void aStoppedRunCarriesOnOnlyWithItsParameters() {
    QFETCH(bool, byRunToEnd);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, option);
    QFETCH(bool, initial);
    constexpr int Paths = 6;
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", QString::number(Paths - 1));
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    QCOMPARE(RunStartOf(*form_), QString("New run"));
    for (int tick = 0; tick < TickLimit && form_->Simulation().TracingCount < 2; ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton7");
    QCOMPARE(StatusOf(*form_), StoppedStatus(2, 0));
    QCOMPARE(TextOf(*form_, "Edit3"), QString("2"));
    QVERIFY(NoBinNote(*form_).startsWith(QString("%1 of 2 paths").arg(RunBatch({"--paths", "2"}).unbinned)));

    QStringList expectedRun{"--paths", QString::number(Paths)};
    if (!field.isEmpty()) {
      ClickButton(*form_, "ToolButton11");
      TypeInto(*form_, field.toLatin1(), text);
      if (initial) ClickButton(*form_, "ToolButton4");  // the fourth Initial: path 3
      expectedRun << option << text << "--first-path" << "3";
    }
    if (byRunToEnd) {
      RunToEnd(*form_).trigger();
    } else {
      ClickButton(*form_, "ToolButton7");
    }
    QCOMPARE(RunStartOf(*form_), field.isEmpty() ? QString("Carrying on: 2 paths so far") : QString("New run"));
    if (!byRunToEnd) {
      QCOMPARE(form_->Simulation().TracingCount, field.isEmpty() ? 2 : 0);
      QCOMPARE(IsZero(form_->Simulation().FlightHistogram), !field.isEmpty());
      TickUntilStopped(*form_);
    }
    WaitForRunToEnd(*form_);

    const BatchCounts expected = RunBatch(expectedRun);
    QCOMPARE(form_->Simulation().FlightHistogram, expected.histogram);
    QVERIFY2(StatusOf(*form_).startsWith(QString("Done: %1 paths in ").arg(Paths)), qPrintable(StatusOf(*form_)));
    QCOMPARE(TextOf(*form_, "Edit3"), QString::number(Paths));
    // Walls that reflect give the note in weights, one a path.
    const QString note =
        option.endsWith("reflection")
            ? QString("weight %1 of %2 paths").arg(Paths - Total(expected.histogram), 0, 'g', 6).arg(Paths)
            : QString("%1 of %2 paths").arg(expected.unbinned).arg(Paths);
    QVERIFY2(NoBinNote(*form_).startsWith(note), qPrintable(NoBinNote(*form_)));
  }

  // Hovering a menu's items sends the window empty status tips, which would
  // clear a status bar message.
  void openingAMenuKeepsTheRunsStatus() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    ClickButton(*form_, "ToolButton7");
    const QString stopped = StatusOf(*form_);
    QVERIFY(stopped.startsWith("Stopped: "));
    auto* bar = Find<QMenuBar>(*form_, "MainMenu1");
    auto* menu = Find<QMenu>(*form_, "Run1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY(menu->isVisible());
    for (QAction* item : menu->actions()) QTest::mouseMove(menu, menu->actionGeometry(item).center());
    menu->close();
    QVERIFY(form_->statusBar()->currentMessage().isEmpty());
    QVERIFY(Find<QLabel>(*form_, "RunStatus")->isVisible());
    QCOMPARE(StatusOf(*form_), stopped);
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
