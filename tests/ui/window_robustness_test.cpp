#include <QAction>
#include <QLocale>
#include <QtTest>
#include <array>
#include <memory>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/trace_views.h"

namespace {

constexpr int FieldCount = 9;
constexpr const char* Fields[FieldCount] = {"Edit7",  "Edit8",  "Edit9",  "Edit10", "Edit11",
                                            "Edit12", "Edit13", "Edit14", "Edit17"};
// Texts every field converts, none of them the default.
constexpr const char* NewTexts[FieldCount] = {"3", "1.5", "90", "80", "70", "0.25", "0.5", "0.75", "5"};
constexpr std::array<double, FieldCount> NewValues = {3, 1.5, 90, 80, 70, 0.25, 0.5, 0.75, 5};

std::array<double, FieldCount> Parameters(const photonsim::SimulationState& s) {
  return {double(s.ScattererCount), s.ScattererRadius, s.CavityLx, s.CavityLy,
          s.CavityL,                s.DirX,            s.DirY,     s.DirZ,
          double(s.MonteCarloSteps)};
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
    QTest::newRow("count with a fraction") << 0 << "4000.5" << "'4000.5' is not a valid integer value.";
    QTest::newRow("radius nan") << 1 << "nan" << "'nan' is not a valid floating point value.";
    QTest::newRow("Lx beyond a double") << 2 << "1e999" << "'1e999' is not a valid floating point value.";
    QTest::newRow("Ly inf") << 3 << "inf" << "'inf' is not a valid floating point value.";
    QTest::newRow("L in hex") << 4 << "0x10" << "'0x10' is not a valid floating point value.";
    QTest::newRow("XD with two points") << 5 << "1.2.3" << "'1.2.3' is not a valid floating point value.";
    QTest::newRow("YD blank") << 6 << "" << "'' is not a valid floating point value.";
    QTest::newRow("ZD with a foreign separator") << 7 << "1,0" << "'1,0' is not a valid floating point value.";
    QTest::newRow("steps beyond 32 bits") << 8 << "2147483648" << "'2147483648' is not a valid integer value.";
  }

  // The fields before the bad one take their new values, the rest keep their
  // old ones, and the finished path, its medium and the view stay as they were.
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
    QTest::newRow("a field no longer converts") << "Edit9" << "abc" << "'abc' is not a valid floating point value.";
    // The step that ends the path divides by Ly for the output-surface mark.
    QTest::newRow("Ly of 0 at the wall mark") << "Edit10" << "0" << "Invalid floating point operation.";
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
    if (field == "Edit10") ClickButton(*form_, "ToolButton4");  // puts Ly = 0 in force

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

};

QTEST_MAIN(WindowRobustnessTest)
#include "window_robustness_test.moc"
