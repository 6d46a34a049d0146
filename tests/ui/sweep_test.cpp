// Run L Change and Run Cycle: each point the batch runner's run of it, the
// table it writes, a stop part way, and the sweep's chart beside the theory.
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QComboBox>
#include <QtTest>
#include <cmath>
#include <numbers>
#include <utility>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"

namespace {

struct RangeTyped {
  QString from;
  QString to;
  int points = 0;
  bool logarithmic = false;
};

struct DialogSeen {
  QString title;
  RangeTyped defaults;
};

// Runs `action`; the sweep's dialog it opens is read, then filled with
// `typed` and accepted, or cancelled without it.
template <typename Action>
DialogSeen AnswerSweepDialog(const std::optional<RangeTyped>& typed, Action action) {
  // Stays default-constructed, with an empty title and zero points, if no SweepDialog appears
  // while action runs, so a test comparing the title then fails.
  DialogSeen seen;
  // A zero-interval timer fires whenever the event loop is idle, including inside the nested loop
  // a modal dialog runs during action; code placed after action could not reach the dialog,
  // because exec() has not returned yet.
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Ticks with no modal widget, or with another modal such as a file dialog, do nothing; the
    // timer keeps firing and tries again on the next tick.
    if (dialog == nullptr || dialog->objectName() != "SweepDialog") return;
    auto* from = Find<QLineEdit>(*dialog, "SweepFrom");
    auto* to = Find<QLineEdit>(*dialog, "SweepTo");
    auto* points = Find<QSpinBox>(*dialog, "SweepPoints");
    auto* logarithmic = Find<QCheckBox>(*dialog, "SweepLogarithmic");
    // The defaults are read before anything is typed, so the caller sees what the dialog opened
    // with.
    seen = {dialog->windowTitle(), {from->text(), to->text(), points->value(), logarithmic->isChecked()}};
    // With no typed range the dialog is rejected, which lets a test check the defaults without
    // starting a sweep.
    if (!typed) {
      dialog->reject();
      return;
    }
    from->setText(typed->from);
    to->setText(typed->to);
    points->setValue(typed->points);
    logarithmic->setChecked(typed->logarithmic);
    dialog->accept();
  });
  watcher.start();
  // A sweep accepted here may still be running when action returns, so callers wait on
  // WaitForSweep before reading results.
  action();
  return seen;
}

// Dereferences the found pointer with no check, so the named action has to exist.
QAction& Command(const TForm1& form, const char* name) { return *Find<QAction>(form, name); }

void WaitForSweep(const TForm1& form, const char* command) {
  // A sweep command stays checked while its sweep runs; the wait ends when it unchecks, or fails
  // after RunDeadlineMs.
  QTRY_VERIFY_WITH_TIMEOUT(!Command(form, command).isChecked(), RunDeadlineMs);
}

void TypeFields(const QWidget& form, std::initializer_list<std::pair<const char*, QString>> fields) {
  // ToolButton11 is clicked once before the pairs are typed into their fields, in the order given.
  ClickButton(form, "ToolButton11");
  for (const auto& [field, text] : fields) TypeInto(form, field, text);
}

// 200 spheres of radius 1 in a 20 x 20 x 10 box with mirror side walls, 200
// paths: n = 0.05, l = 1 / (0.05 pi).
void TypeMirrorSlab(const QWidget& form, const QString& wallReflection = "1") {
  // n = 200 / (20 * 20 * 10) = 0.05. The wall reflection defaults to 1 for mirror walls, and the
  // theory test passes 0.5.
  TypeFields(form, {{"Edit7", "200"},
                    {"Edit8", "1"},
                    {"Edit9", "20"},
                    {"Edit10", "20"},
                    {"Edit11", "10"},
                    {"Edit15", wallReflection},
                    {"Edit17", "199"}});
}
// L from 5 to 20 in 3 logarithmic points steps by (20 / 5)^(1/2) = 2, so L = 5, 10 and 20.
const RangeTyped SlabLengths = {"5", "20", 3, true};

QByteArray FileContents(const QString& fileName) {
  QFile file(fileName);
  // A read failure aborts the whole test run through qFatal, not just the current test.
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(fileName));
  return file.readAll();
}

QByteArray SavedSweep(const TForm1& form, const QString& fileName) {
  // The file dialog of File > SaveSweep1 is answered with fileName, and the bytes are read back
  // unparsed so that they can be compared byte for byte.
  AnswerFileDialogs(fileName, [&form] { ChooseMenuItem(form, "File1", "SaveSweep1"); });
  return FileContents(fileName);
}

// The batch runner's table of the sweep, with the set-up page as Save
// Parameter writes it, the number of paths included: --sweep l takes no --l.
QByteArray BatchSweepTable(const TForm1& form, const QStringList& sweep, const QTemporaryDir& folder) {
  const QString page = folder.filePath("page.toml");
  // ToolButton1's file dialog is answered with page, so the runner reads the same settings the
  // window swept with.
  AnswerFileDialogs(page, [&form] { ClickButton(form, "ToolButton1"); });
  const QString fileName = folder.filePath("batch.csv");
  QProcess batch;
  batch.start(PHOTONSIM_BATCH_EXE, QStringList{"--config", page} + sweep + QStringList{"--sweep-table", fileName});
  // Waits at most two minutes; a timeout or a non-zero exit aborts the run with the runner's
  // standard error.
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0)
    qFatal("photonsim-batch failed: %s", batch.readAllStandardError().constData());
  return FileContents(fileName);
}

// The table's column, as numbers.
QList<QByteArray> Column(const QByteArray& table, int column) {
  QList<QByteArray> cells;
  // trimmed() drops the final newline so the split leaves no empty last row; row 0 is the header
  // and is skipped.
  const QList<QByteArray> rows = table.trimmed().split('\n');
  // Cells are split on every comma with no quoting, and they stay as bytes, so the comparison is
  // textual: "100" and "100.0" would differ.
  for (qsizetype row = 1; row < rows.size(); ++row) cells.append(rows[row].split(',').at(column));
  return cells;
}

QChart& SweepChart(const TForm1& form) { return *Find<QChartView>(form, "SweepChart")->chart(); }

template <typename Series>
Series* CurveNamed(const TForm1& form, const QString& name) {
  for (QAbstractSeries* series : SweepChart(form).series()) {
    if (series->name() == name) return qobject_cast<Series*>(series);
  }
  return nullptr;
}

}  // namespace

class SweepTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  void runLChangeAsksForLFrom25To800In6LogarithmicPointsOnItsButton() {
    auto* button = Find<QToolButton>(*form_, "ToolButton15");
    QCOMPARE(button->toolTip(), QString("Run L Change"));
    QVERIFY(button->isEnabled());
    const DialogSeen seen = AnswerSweepDialog(std::nullopt, [&] { ClickButton(*form_, "ToolButton15"); });
    QCOMPARE(seen.title, QString("Run L Change"));
    QCOMPARE(seen.defaults.from, QString("25"));
    QCOMPARE(seen.defaults.to, QString("800"));
    QCOMPARE(seen.defaults.points, 6);
    QVERIFY(seen.defaults.logarithmic);
    // Cancelling leaves the command unchecked and the status line empty, so no sweep started.
    QVERIFY(!Command(*form_, "RunLChange1").isChecked());
    QVERIFY(StatusOf(*form_).isEmpty());
  }

  // 4000 spheres of radius 2.5 in the 100 x 100 x 100 box: n R^3 = 0.0625.
  void runCycleAsksForNR3From0_1To1_6In8LinearPoints() {
    // Opened from the Run menu rather than a toolbar button; the dialog is rejected, so only its
    // defaults are checked.
    const DialogSeen seen = AnswerSweepDialog(std::nullopt, [&] { ChooseMenuItem(*form_, "Run1", "RunCycle1"); });
    QCOMPARE(seen.title, QString("Run Cycle"));
    QCOMPARE(seen.defaults.from, QString("0.1"));
    QCOMPARE(seen.defaults.to, QString("1.6"));
    QCOMPARE(seen.defaults.points, 8);
    QVERIFY(!seen.defaults.logarithmic);
    QVERIFY(!Command(*form_, "RunCycle1").isChecked());
  }

  // Counts 20 L: 100, 200 and 400 spheres at L = 5, 10 and 20.
  void runLChangeSavesTheBatchRunnersTableOfTheSamePoints() {
    QTemporaryDir folder;
    TypeMirrorSlab(*form_);
    AnswerSweepDialog(SlabLengths, [&] { ChooseMenuItem(*form_, "Run1", "RunLChange1"); });
    // While the sweep runs, its command is checked and both the other sweep command and
    // ToolButton4 are disabled.
    QVERIFY(Command(*form_, "RunLChange1").isChecked());
    QVERIFY(!Command(*form_, "RunCycle1").isEnabled());
    QVERIFY(!Find<QWidget>(*form_, "ToolButton4")->isEnabled());
    WaitForSweep(*form_, "RunLChange1");
    QVERIFY2(StatusOf(*form_).startsWith("Sweep done: 3 points in "), qPrintable(StatusOf(*form_)));
    QVERIFY(Find<QWidget>(*form_, "ToolButton4")->isEnabled());
    QVERIFY(!Find<QWidget>(*form_, "ToolButton6")->isEnabled());  // as before the sweep: no Initial yet
    const QByteArray table = SavedSweep(*form_, folder.filePath("window.csv"));
    QCOMPARE(Column(table, 1), (QList<QByteArray>{"100", "200", "400"}));
    // Column 4 is the same 200 for each point, while column 1 changes.
    QCOMPARE(Column(table, 4), (QList<QByteArray>{"200", "200", "200"}));
    // The whole saved table has to equal the runner's byte for byte; "l=5:20:3:log" carries the
    // same from, to, points and spacing as SlabLengths.
    QCOMPARE(table, BatchSweepTable(*form_, {"--sweep", "l=5:20:3:log", "--hold", "density"}, folder));
  }

  // 100, 200 and 400 spheres of radius 1 in the 10 x 10 x 10 box.
  void runCycleSavesTheBatchRunnersTableOfTheCounts() {
    QTemporaryDir folder;
    // n R^3 from 0.1 to 0.4 with R = 1 in a volume of 1000 means 100 to 400 spheres; 3 logarithmic
    // points double each time, so 100, 200 and 400, and the table shows these rather than the 500
    // typed here.
    TypeFields(*form_, {{"Edit7", "500"}, {"Edit8", "1"}, {"Edit9", "10"}, {"Edit10", "10"}, {"Edit11", "10"},
                        {"Edit17", "99"}});
    AnswerSweepDialog(RangeTyped{"0.1", "0.4", 3, true}, [&] { ChooseMenuItem(*form_, "Run1", "RunCycle1"); });
    WaitForSweep(*form_, "RunCycle1");
    const QByteArray table = SavedSweep(*form_, folder.filePath("window.csv"));
    QCOMPARE(Column(table, 1), (QList<QByteArray>{"100", "200", "400"}));
    // The runner sweeps the count itself, so its range is given in spheres, not in n R^3.
    QCOMPARE(table, BatchSweepTable(*form_, {"--sweep", "scatterers=100:400:3:log"}, folder));
  }

  // As the batch runner's --config of the saved page, which holds them.
  void aSweepTakesTheSourceAndTheAbsorptionOfTheirPage() {
    QTemporaryDir folder;
    TypeFields(*form_, {{"Edit7", "500"}, {"Edit8", "1"}, {"Edit9", "10"}, {"Edit10", "10"}, {"Edit11", "10"},
                        {"Edit17", "99"}});
    ChooseMenuItem(*form_, "Help1", "IncidentPhoton1");
    Find<QComboBox>(*form_, "SourceBox")->setCurrentText("disc");
    TypeFields(*form_, {{"BeamRadiusEdit", "3"}, {"AbsorptionEdit", "0.05"}, {"SphereReflectivityEdit", "0.8"}});
    AnswerSweepDialog(RangeTyped{"0.1", "0.4", 3, true}, [&] { ChooseMenuItem(*form_, "Run1", "RunCycle1"); });
    WaitForSweep(*form_, "RunCycle1");
    QVERIFY2(StatusOf(*form_).startsWith("Sweep done: 3 points"), qPrintable(StatusOf(*form_)));
    const QByteArray table = SavedSweep(*form_, folder.filePath("window.csv"));
    // The tables match only if the sweep used the disc source, beam radius, absorption and sphere
    // reflectivity typed above, as the page saved by ToolButton1 carries them.
    QCOMPARE(table, BatchSweepTable(*form_, {"--sweep", "scatterers=100:400:3:log"}, folder));
  }

  // 3 spheres of radius 1 at L = 1, so 60 at L = 20 and 1200 at L = 400,
  // where a path scatters some thousand times between mirror side walls:
  // the third point is still running when the second is done.
  void stoppingPartWayStopsAtOnceAndKeepsThePointsDone() {
    QTemporaryDir folder;
    TypeFields(*form_, {{"Edit7", "3"}, {"Edit8", "1"}, {"Edit9", "10"}, {"Edit10", "10"}, {"Edit11", "1"},
                        {"Edit15", "1"}, {"Edit17", "199999"}});
    // Three logarithmic points from 1 to 400 step by a factor of 20: L = 1, 20 and 400.
    AnswerSweepDialog(RangeTyped{"1", "400", 3, true}, [&] { ChooseMenuItem(*form_, "Run1", "RunLChange1"); });
    // The status line naming point 3 means points 1 and 2 are finished.
    QTRY_VERIFY_WITH_TIMEOUT(StatusOf(*form_).startsWith("point 3 of 3, L = 400: "), RunDeadlineMs);
    QElapsedTimer stop;
    stop.start();
    // The button checked in the first test as Run L Change also stops a running sweep.
    ClickButton(*form_, "ToolButton15");
    // The stop must take effect within a second, not after the third point finishes.
    QVERIFY2(stop.elapsed() < 1000, qPrintable(QString::number(stop.elapsed())));
    QVERIFY(!Command(*form_, "RunLChange1").isChecked());
    QCOMPARE(StatusOf(*form_), QString("Sweep stopped: 2 of 3 points done"));
    QVERIFY(Command(*form_, "RunCycle1").isEnabled());
    // The partial table has to equal the runner's table for just the two finished lengths, given
    // as the list "l=1,20".
    QCOMPARE(SavedSweep(*form_, folder.filePath("window.csv")),
             BatchSweepTable(*form_, {"--sweep", "l=1,20", "--hold", "density"}, folder));
  }

  // T = (l + z_e) / (L + 2 z_e), z_e = 0.7104 l, l = 1 / (n pi R^2).
  void lengthSweepChartDrawsTheDiffusionTheoryOfTheDiluteLimit() {
    TypeMirrorSlab(*form_);
    AnswerSweepDialog(SlabLengths, [&] { ChooseMenuItem(*form_, "Run1", "RunLChange1"); });
    WaitForSweep(*form_, "RunLChange1");
    // ToolButton8 shows the sweep's chart in place of Chart3.
    ClickButton(*form_, "ToolButton8");
    QVERIFY(Find<QWidget>(*form_, "SweepChart")->isVisible());
    QVERIFY(!Find<QWidget>(*form_, "Chart3")->isVisible());
    QCOMPARE(CurveNamed<QScatterSeries>(*form_, "T")->count(), 3);
    QCOMPARE(CurveNamed<QScatterSeries>(*form_, "R")->count(), 3);
    QCOMPARE(CurveNamed<QScatterSeries>(*form_, "length")->count(), 3);
    const QLineSeries* theory = CurveNamed<QLineSeries>(*form_, "T theory");
    QVERIFY(theory != nullptr);
    // n = 200 / 4000 = 0.05, so l = 1 / (0.05 pi) ≈ 6.366 and z_e ≈ 4.522; at L = 5, T ≈ 10.888 /
    // 14.045 ≈ 0.775.
    const double meanFreePath = 1 / (200.0 / (20 * 20 * 10) * std::numbers::pi);
    const double extrapolation = 0.7104 * meanFreePath;
    QCOMPARE(theory->at(0).x(), 5.0);
    // Point 0 is the first length, L = 5, and point 40 exists only if the curve has at least 41
    // points.
    for (const int point : {0, 40}) {
      const QPointF shown = theory->at(point);
      // QCOMPARE on doubles allows only a tiny relative difference, so the chart has to compute
      // the same formula.
      QCOMPARE(shown.y(), (meanFreePath + extrapolation) / (shown.x() + 2 * extrapolation));
    }
    QVERIFY(TextOf(*form_, "SweepNote").contains("Durian"));

    // The designed chart is back at a click, and the sweep's after another.
    ClickButton(*form_, "SweepChartBox");
    QVERIFY(Find<QWidget>(*form_, "Chart3")->isVisible());
    QVERIFY(!Find<QWidget>(*form_, "SweepChart")->isVisible());
  }

  void theoryDoesNotApplyWithSideWallsThatDoNotReflectFully() {
    // Side walls that reflect 0.5 break the infinite-slab model: the note says so, and no theory
    // curve is drawn, while the three measured points still are.
    TypeMirrorSlab(*form_, "0.5");
    AnswerSweepDialog(SlabLengths, [&] { ChooseMenuItem(*form_, "Run1", "RunLChange1"); });
    WaitForSweep(*form_, "RunLChange1");
    QCOMPARE(TextOf(*form_, "SweepNote"),
             QString("The diffusion theory of a slab infinite sideways does not apply: the side walls reflect 0.5, "
                     "not 1"));
    QVERIFY(CurveNamed<QLineSeries>(*form_, "T theory") == nullptr);
    QCOMPARE(CurveNamed<QScatterSeries>(*form_, "T")->count(), 3);
  }
};

// QTEST_MAIN creates the application object and runs each private slot as a test function.
QTEST_MAIN(SweepTest)
#include "sweep_test.moc"
