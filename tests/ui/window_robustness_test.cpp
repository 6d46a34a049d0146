#include <QAction>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <memory>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/trace_views.h"

namespace {

// The set-up page's fields in the order they are read: the nine designed
// ones, then the two reflection coefficients.
constexpr int FieldCount = 11;
constexpr const char* Fields[FieldCount] = {"Edit7",  "Edit8",  "Edit9",  "Edit10", "Edit11", "Edit12",
                                            "Edit13", "Edit14", "Edit17", "Edit15", "Edit16"};
// Texts every field converts, none of them the default.
constexpr const char* NewTexts[FieldCount] = {"3", "1.5", "90", "80", "70", "0.25", "0.5", "0.75", "5", "0.5", "0.125"};
constexpr std::array<double, FieldCount> NewValues = {3, 1.5, 90, 80, 70, 0.25, 0.5, 0.75, 5, 0.5, 0.125};

std::array<double, FieldCount> Parameters(const photonsim::SimulationState& s) {
  return {double(s.ScattererCount), s.ScattererRadius, s.CavityLx, s.CavityLy,       s.CavityL,
          s.DirX,                   s.DirY,            s.DirZ,     double(s.MonteCarloSteps),
          s.WallReflection,         s.OutputReflection};
}

// What a failed conversion must leave as it was.
struct PathSnapshot {
  double posX, posY, posZ, pathLength;
  std::uint32_t seed;
  bool pathDone;
  bool operator==(const PathSnapshot&) const = default;
};

PathSnapshot SnapshotOf(const photonsim::SimulationState& s) {
  return {s.PosX, s.PosY, s.PosZ, s.PathLength, s.RandomSeed, s.PathDone};
}

}  // namespace

class WindowRobustnessTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  void badTextStopsInitialAtItsField_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("count with a fraction") << 0 << "4000.5" << "# of Scatterer: '4000.5' is not a valid integer value.";
    QTest::newRow("radius nan") << 1 << "nan" << "Radiu of Scatterer: 'nan' is not a valid floating point value.";
    QTest::newRow("Lx beyond a double") << 2 << "1e999" << "Lx: '1e999' is not a valid floating point value.";
    QTest::newRow("Ly inf") << 3 << "inf" << "Ly: 'inf' is not a valid floating point value.";
    QTest::newRow("L in hex") << 4 << "0x10" << "L: '0x10' is not a valid floating point value.";
    QTest::newRow("XD with two points") << 5 << "1.2.3" << "XD: '1.2.3' is not a valid floating point value.";
    QTest::newRow("YD blank") << 6 << "" << "YD: '' is not a valid floating point value.";
    QTest::newRow("ZD with a foreign separator") << 7 << "1,0" << "ZD: '1,0' is not a valid floating point value.";
    QTest::newRow("steps beyond 32 bits") << 8 << "2147483648" << "Number of Monto Carlo Step: '2147483648' is not a valid integer value.";
    QTest::newRow("wall reflection as a word") << 9 << "half" << "Reflect Coefficient of cavity wall: 'half' is not a valid floating point value.";
    QTest::newRow("output reflection with a foreign separator")
        << 10 << "0,3" << "Reflection Coefficient of Output interface: '0,3' is not a valid floating point value.";
  }

  // The fields before the bad one take their new values, the rest keep their
  // old ones, and the finished path, its medium and the view stay as they
  // were; the bad field is selected for retyping.
  void badTextStopsInitialAtItsField() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    QVERIFY(form_->Simulation().PathDone);
    const PathSnapshot before = SnapshotOf(form_->Simulation());
    const auto oldParameters = Parameters(form_->Simulation());  // the direction as the path left it
    auto* trace = Find<PictureView>(*form_, "Image1");
    const PixelPoint pen = trace->PenPosition();
    const QImage picture = trace->Picture().copy();

    ClickButton(*form_, "ToolButton11");
    for (int other = 0; other < FieldCount; ++other) TypeInto(*form_, Fields[other], NewTexts[other]);
    TypeInto(*form_, Fields[field], text);
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QCOMPARE(box.times, 1);
    QCOMPARE(box.text, message);
    auto* const edit = Find<QLineEdit>(*form_, Fields[field]);
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->currentWidget()->objectName(), QString("TabSheet2"));
    QCOMPARE(form_->focusWidget(), edit);
    QCOMPARE(edit->selectedText(), text);

    const auto parameters = Parameters(form_->Simulation());
    for (int other = 0; other < FieldCount; ++other)
      QCOMPARE(parameters[other], other < field ? NewValues[other] : oldParameters[other]);
    QVERIFY(SnapshotOf(form_->Simulation()) == before);
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    QCOMPARE(trace->PenPosition(), pen);
    QCOMPARE(trace->Picture(), picture);
    QVERIFY(Find<QAction>(*form_, "Run2")->isEnabled());
  }

  void failingTickStopsTheRunCleanly_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The Initial of the tick after the path fails.
    QTest::newRow("a field no longer converts") << "Edit9" << "abc" << "Lx: 'abc' is not a valid floating point value.";
    // The same Initial refuses a value that describes no medium.
    QTest::newRow("Ly of 0 at the next Initial") << "Edit10" << "0"
                                                 << "Ly = '0': a cavity size must be finite and greater than 0.";
  }

  void failingTickStopsTheRunCleanly() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "0");
    TypeInto(*form_, "Edit17", "3");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    TypeInto(*form_, field.toLatin1(), text);

    const ErrorBoxSeen box = WatchErrorBox([this] {
      for (int tick = 0; tick < 10 && RunTimer(*form_).isActive(); ++tick) Tick(*form_);
      QTest::qWait(30);
    });
    QCOMPARE(box.times, 1);
    QCOMPARE(box.text, message);
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(Find<QAction>(*form_, "Run2")->text(), QString("Run..."));

    // Corrected, the run goes on from where it stopped.
    TypeInto(*form_, field.toLatin1(), "100");
    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100 && RunTimer(*form_).isActive(); ++tick) Tick(*form_);
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(form_->Simulation().TracingCount, 0);
  }

  // Ticks on the real timer until Exit; the program's loop then ends and
  // the window goes without another tick.
  void exitDuringARunEndsTheProgram() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    QCOMPARE(ExitFromTheEventLoop(*form_, std::chrono::milliseconds(100)), 0);
    QVERIFY(!RunTimer(*form_).isActive());
    QCOMPARE(Find<QAction>(*form_, "Run2")->text(), QString("Run..."));
    QVERIFY(!form_->isVisible());
    form_.reset();
  }

  void closingDuringRunToEndEndsTheProgram_data() {
    QTest::addColumn<int>("initials");
    QTest::addColumn<QString>("timer");
    // Path 0 ends at once; path 4, the fifth Initial's, reaches a million scatterings.
    QTest::newRow("while the cores trace") << 1 << "FastRunTimer";
    QTest::newRow("while the current path is finished here") << 5 << "CurrentPathTimer";
  }

  // Run to end in the dense medium, where paths of a million steps hold the
  // cores or the window; the close stops them within a path.
  void closingDuringRunToEndEndsTheProgram() {
    QFETCH(int, initials);
    QFETCH(QString, timer);
    SetUpDenseMedium(*form_, 100000);
    for (int path = 0; path < initials; ++path) ClickButton(*form_, "ToolButton4");
    Find<QAction>(*form_, "RunToEnd1")->trigger();
    QVERIFY(Find<QTimer>(*form_, timer.toLatin1())->isActive());
    QElapsedTimer closing;
    closing.start();
    QCOMPARE(ExitFromTheEventLoop(*form_, std::chrono::milliseconds(300)), 0);
    QVERIFY(closing.elapsed() < 10000);  // catches a hang, not a speed
    QVERIFY(!form_->isVisible());
    for (const char* name : {"CurrentPathTimer", "FastRunTimer"}) QVERIFY(!Find<QTimer>(*form_, name)->isActive());
    form_.reset();
  }

  void valueDescribingNoMediumIsRefusedAtItsField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");  // the field the box sends the user to
    QTest::addColumn<QString>("message");
    QTest::newRow("negative count") << "Edit7" << "-1" << "Edit7"
                                    << "# of Scatterer = '-1': the number of scatterers must be from 0 to 1000000.";
    QTest::newRow("negative radius") << "Edit8" << "-1" << "Edit8"
                                     << "Radiu of Scatterer = '-1': the radius must be finite and not negative.";
    QTest::newRow("zero Lx") << "Edit9" << "0" << "Edit9"
                             << "Lx = '0': a cavity size must be finite and greater than 0.";
    QTest::newRow("zero Ly") << "Edit10" << "0" << "Edit10"
                             << "Ly = '0': a cavity size must be finite and greater than 0.";
    QTest::newRow("negative L") << "Edit11" << "-40" << "Edit11"
                                << "L = '-40': a cavity size must be finite and greater than 0.";
    QTest::newRow("Ly of 400 zeros")
        << "Edit10" << QString(400, '0') << "Edit10"
        << "Ly = '" + QString(40, '0') + QChar(0x2026) + "': a cavity size must be finite and greater than 0.";
    QTest::newRow("no direction")
        << "Edit14" << "0" << "Edit12"
        << "XD, YD, ZD = '0.00000', '0.00000', '0': the direction's squared length must be finite and greater than 0.";
    QTest::newRow("direction too long to square")
        << "Edit13" << "1e200" << "Edit12"
        << "XD, YD, ZD = '0.00000', '1e200', '1.00000': the direction's squared length must be finite and greater than "
           "0.";
    QTest::newRow("Lx past the overflow bound")
        << "Edit9" << "1.0000000000000002e100" << "Edit9"
        << "Lx = '1.0000000000000002e100': a cavity size must be at most 1e+100, so that no step can overflow.";
    QTest::newRow("direction component below the bound")
        << "Edit12" << "1e-201" << "Edit12"
        << "XD, YD, ZD = '1e-201', '0.00000', '1.00000': a direction component must be 0 or from 1e-200 to 1e+50 in "
           "size, so that no step can overflow.";
    QTest::newRow("negative steps")
        << "Edit17" << "-1" << "Edit17"
        << "Number of Monto Carlo Step = '-1': a number of Monte Carlo steps must be 0 or more.";
    QTest::newRow("wall reflection above 1")
        << "Edit15" << "1.5" << "Edit15"
        << "Reflect Coefficient of cavity wall = '1.5': a reflection coefficient must be from 0 to 1.";
    QTest::newRow("negative output reflection")
        << "Edit16" << "-0.25" << "Edit16"
        << "Reflection Coefficient of Output interface = '-0.25': a reflection coefficient must be from 0 to 1.";
    QTest::newRow("output reflection just above 1")
        << "Edit16" << "1.0000000000000002" << "Edit16"
        << "Reflection Coefficient of Output interface = '1.0000000000000002': a reflection coefficient must be from "
           "0 to 1.";
  }

  // Refused as the batch runner refuses it, naming the field: no value is
  // taken, and the finished path, its medium and the view stay as they were.
  // At the bounds themselves a path is traced to its end without a fault.
  void sizesAtTheOverflowBoundAreTakenAndTraced() {
    ClickButton(*form_, "ToolButton11");
    for (const char* size : {"Edit9", "Edit10", "Edit11"}) TypeInto(*form_, size, "1e100");
    TypeInto(*form_, "Edit12", "1e-200");
    const ErrorBoxSeen box = WatchErrorBox([this] {
      ClickButton(*form_, "ToolButton4");
      for (int step = 0; step < 1000 && !form_->Simulation().PathDone; ++step) ClickButton(*form_, "ToolButton6");
    });
    QVERIFY2(!box.shown, qPrintable(box.text));
    QVERIFY(form_->Simulation().PathDone);
  }

  void valueDescribingNoMediumIsRefusedAtItsField() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, message);
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    QVERIFY(form_->Simulation().PathDone);
    const PathSnapshot before = SnapshotOf(form_->Simulation());
    const auto oldParameters = Parameters(form_->Simulation());
    auto* trace = Find<PictureView>(*form_, "Image1");
    const QImage picture = trace->Picture().copy();

    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "5");  // a value that converts, not taken either
    TypeInto(*form_, field.toLatin1(), text);
    ClickButton(*form_, "Button2");  // away from the set-up page
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QCOMPARE(box.times, 1);
    QCOMPARE(box.text, message);

    auto* const edit = Find<QLineEdit>(*form_, selected.toLatin1());
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->currentWidget()->objectName(), QString("TabSheet2"));
    QCOMPARE(form_->focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(!edit->text().isEmpty());
    QCOMPARE(Parameters(form_->Simulation()), oldParameters);
    QVERIFY(SnapshotOf(form_->Simulation()) == before);
    QCOMPARE(trace->Picture(), picture);
  }

  void reflectionCoefficientsAtTheirBoundsAreTaken_data() {
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("output");
    QTest::newRow("walls reflect all") << "1" << "0";
    QTest::newRow("output reflects all") << "0" << "1";
  }

  void reflectionCoefficientsAtTheirBoundsAreTaken() {
    QFETCH(QString, wall);
    QFETCH(QString, output);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit15", wall);
    TypeInto(*form_, "Edit16", output);
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QVERIFY(!box.shown);
    QCOMPARE(form_->Simulation().WallReflection, wall.toDouble());
    QCOMPARE(form_->Simulation().OutputReflection, output.toDouble());
    QVERIFY(Find<QAction>(*form_, "Run2")->isEnabled());
  }

  // Spheres of radius 0 scatter nothing, yet describe a medium, as for the batch runner.
  void zeroRadiusIsTaken() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit8", "0");
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QVERIFY(!box.shown);
    QCOMPARE(form_->Simulation().ScattererRadius, 0.0);
    QVERIFY(Find<QAction>(*form_, "Run2")->isEnabled());
  }

  // However long the text, the box quotes its first 40 characters.
  void longTextIsShortenedInTheErrorBox_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString digits = QString(399, '1') + 'x';
    QTest::newRow("400 characters")
        << "Edit9" << digits << "Lx: '" + QString(40, '1') + QChar(0x2026) + "' is not a valid floating point value.";
    QTest::newRow("41 characters") << "Edit17" << QString(40, '7') + 'x'
                                   << "Number of Monto Carlo Step: '" + QString(40, '7') + QChar(0x2026) + "' is not a valid integer value.";
    QTest::newRow("40 characters whole") << "Edit7" << QString(39, '4') + 'x'
                                         << "# of Scatterer: '" + QString(39, '4') + "x' is not a valid integer value.";
    QTest::newRow("too many scatterers")
        << "Edit7" << QString(53, '0') + "1000001"
        << "# of Scatterer: '" + QString(40, '0') + QChar(0x2026) + "' is too many scatterers: at most 1000000.";
  }

  void longTextIsShortenedInTheErrorBox() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ClickButton(*form_, "ToolButton11");
    Find<QLineEdit>(*form_, field.toLatin1())->setText(text);
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QCOMPARE(box.text, message);
    // The box fits within the window, whose width the set-up page was designed for.
    QVERIFY2(box.size.width() < form_->width(), qPrintable(QString::number(box.size.width())));
    QCOMPARE(Find<QLineEdit>(*form_, field.toLatin1())->selectedText(), text);
  }

  // Every file dialog tells a file's type from its name alone: it never
  // reads the file, which for some, such as /proc/kmsg, waits for data for
  // good and the window with it. A file with no extension that begins as a
  // PDF does is read as one only by opening it.
  void fileDialogsNeverReadAFileToTellItsType_data() {
    QTest::addColumn<QString>("item");
    for (const char* item : {"SaveParameter1", "OpenParameter1", "SaveHistogram1", "SaveChart1", "SaveSweep1"})
      QTest::newRow(item) << item;
  }

  void fileDialogsNeverReadAFileToTellItsType() {
    QFETCH(QString, item);
    QTemporaryDir folder;
    const QString file = folder.filePath("sample");
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::WriteOnly) && pdf.write("%PDF-1.4\n") > 0);
    pdf.close();
    QCOMPARE(QMimeDatabase().mimeTypeForFile(file).name(), QString("application/pdf"));
    const QString pdfType = QFileIconProvider().type(QFileInfo(file));
    QString typeSeen;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      typeSeen = dialog->iconProvider()->type(QFileInfo(file));
      dialog->reject();
    });
    watcher.start();
    ChooseMenuItem(*form_, "File1", item.toLatin1());
    QVERIFY(!typeSeen.isEmpty());
    QVERIFY2(typeSeen != pdfType, qPrintable(typeSeen));
  }
};

QTEST_MAIN(WindowRobustnessTest)
#include "window_robustness_test.moc"
