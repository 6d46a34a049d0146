/*
 * Tests the About window that the main window opens: its memo text, its size and placement, and
 * how it hides and comes back. Before each test, init opens the main window through the fixture
 * and finds the About form as a child of form_ named "Form2". That makes about_ the same object
 * whether it has been shown yet or not. Each test works through named controls: ToolButton13 or
 * ToolButton14 on the main window shows About, and Button1 or Escape hides it. The test then reads
 * the form's visibility, geometry and memo.
 */
#include <QPlainTextEdit>
#include <QFontMetrics>
#include <QtMath>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/Unit2.h"

namespace {

// The widest designed line: title-block rows 3, 5 and 9 must equal it exactly, and the wrap test
// measures against it.
const QString Stars59(59, '*');

// The guide after the title block, line for line; blanks at either end count.
const QStringList Guide = {
    "@@Introduction",
    "---------------------------",
    "       This is the simulation of photon propagation in ",
    "random medium. ",
    "Basically, ",
    "We consider photon without size. Hence, the way ",
    "to handle it is just ray ",
    "trace.  First set up scatterers randomly. Then do ",
    "Monto Carlo ray trace to ",
    "what will happen.",
    "       If the length of medium is large ( much large ",
    "than Lt which is transport ",
    "mean free path,  after photon transport this path it ",
    "will forget all about its ",
    "original direction. ",
    "",
    "@@Input",
    "---------------",
    "       In the program we have one page for setting ",
    "up parameter for the ",
    " simulation. You can get there both from ",
    "mainmenu or toolbar. ",
    "        *   Number of scatterer",
    "        *   Radiu of scatterer   (   all the scatterer has ",
    "same radiu)",
    "   Those 2 parameters are pretty sencitive.",
    "        *  Size of cavity.  Transport direction is along ",
    "z-axis.",
    "        *  Original  transport direction",
    "        *  2 reflection coefficients, from 0 to 1: the ",
    "share of the photon's weight the side walls and the ",
    "output interface reflect; z = 0 lets everything out.",
    "        *  Position of incident photon",
    "",
    "@@ Output:",
    "----------------------",
    "1.    Main Page:",
    "       Cross section picture for scattering process ",
    "and out put values.",
    "       Pathlen for each path;",
    "       Number of pathes which have been done. ",
    "       Lose of the system: the share of the path's ",
    "weight that left through the side walls;",
    "       mean free path",
    "       Number of scattering in each path",
    "2.    Parameters of system",
    "3.    Surface pattern  for  incident surface, output ",
    "surface and walls.",
    "4.    Statistical for flight time in random medium ",
    "(distribution).",
    "",
    "@@  Each button has hint to be shown. It will tell ",
    "you what are their ",
    "          function. ",
    "          Before start, you have to click \"initial\" ",
    "button first to active all",
    "          \"Run\" button."
};

// Splits on '\n', so a trailing newline would add an empty last entry and break the 11 + 57 count.
QStringList MemoLines(const QWidget& about) {
  return Find<QPlainTextEdit>(about, "Memo1")->toPlainText().split('\n');
}

}  // namespace

// Every private slot is a test, and the fixture supplies form_ and the helpers that find, click
// and type into named widgets.
class AboutWindowTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  // Runs before every test and every data row, so no test sees another's clicks, edits or window
  // position.
  void init() {
    OpenMainWindow();
    about_ = Find<TForm2>(*form_, "Form2");
  }

  void memoHoldsTheTitleBlockAndTheGuide() {
    const QStringList lines = MemoLines(*about_);
    // 11 title-block lines followed by the 57 entries of Guide, with nothing after the guide's
    // last line.
    QCOMPARE(lines.size(), 11 + 57);
    QCOMPARE(lines[0], QString("Final Project:   "));
    QCOMPARE(lines[1], QString("            Simulation  of  wave propagation in "));
    QCOMPARE(lines[2], QString("            Random Media"));
    // Rows 4 and 6 to 8 carry the course and personal fields, so only their labels are checked.
    for (int line : {3, 5, 9}) QCOMPARE(lines[line], Stars59);
    QCOMPARE(lines[10], QString(19, '*'));
    QVERIFY(lines[4].startsWith("Course :  "));
    QVERIFY(lines[6].startsWith("Name:"));
    QVERIFY(lines[7].startsWith("Date:"));
    QVERIFY(lines[8].startsWith("Instructor:"));
    QCOMPARE(lines.mid(11), Guide);
  }

  // Each designed line, the rows of 59 asterisks the widest, on one row.
  void noDesignedLineWraps() {
    ClickButton(*form_, "ToolButton13");
    QVERIFY(QTest::qWaitForWindowExposed(about_));
    const auto& memo = *Find<QPlainTextEdit>(*about_, "Memo1");
    // Usable width is the viewport less the document margin on both sides, rounded up. For
    // example, a 400-pixel viewport with a 4.0 margin leaves 392.
    const int room = memo.viewport()->width() - 2 * qCeil(memo.document()->documentMargin());
    const QFontMetrics metrics(memo.font());
    const QStringList lines = MemoLines(*about_);
    QCOMPARE(lines.size(), 11 + 57);
    // A strict comparison: a line whose advance equals the room would already wrap.
    for (const QString& line : lines) QVERIFY2(metrics.horizontalAdvance(line) < room, qPrintable(line));
  }

  void okHidesTheWindowAndKeepsItsText() {
    ClickButton(*form_, "ToolButton13");
    QVERIFY(about_->isVisible());
    QVERIFY(!about_->isModal());
    auto* memo = Find<QPlainTextEdit>(*about_, "Memo1");
    // Editing the memo lets the later comparison tell whether the same text survives, rather than
    // reloaded text.
    QTest::keyClicks(memo, "notes");
    const QString edited = memo->toPlainText();

    const QPointer<TForm2> kept = about_;
    ClickButton(*about_, "Button1");
    // Flushes pending deleteLater calls, so if OK deleted the form, the QPointer would be null
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!kept.isNull());
    QVERIFY(about_->isHidden());
    ClickButton(*form_, "ToolButton14");
    QVERIFY(about_->isVisible());
    QCOMPARE(memo->toPlainText(), edited);
  }

  void windowIsTitledAboutTheProgram() { QCOMPARE(about_->windowTitle(), QString("About photonsim")); }

  void opensCentredOverTheMainWindow_data() {
    QTest::addColumn<QPoint>("mainWindowAt");
    QTest::addColumn<bool>("shownBefore");
    // The third row opens and closes About once before moving the main window, so a reopened form
    // must be recentred rather than left where it was first placed.
    QTest::newRow("first opening") << QPoint(193, 109) << false;
    QTest::newRow("first opening, main window moved") << QPoint(40, 60) << false;
    QTest::newRow("opening again, main window moved") << QPoint(40, 60) << true;
  }

  void opensCentredOverTheMainWindow() {
    QFETCH(QPoint, mainWindowAt);
    QFETCH(bool, shownBefore);
    if (shownBefore) {
      ClickButton(*form_, "ToolButton13");
      ClickButton(*about_, "Button1");
    }
    form_->move(mainWindowAt);
    ClickButton(*form_, "ToolButton13");
    QVERIFY(QTest::qWaitForWindowExposed(about_));
    const QPoint offset = about_->frameGeometry().center() - form_->frameGeometry().center();
    // Allows 4 pixels of Manhattan distance for frame rounding. For example, an offset of (2, -2)
    // passes and (3, 2) fails.
    QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString("off by %1, %2").arg(offset.x()).arg(offset.y())));
  }

  void escapeHidesTheWindow_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the text") << "Memo1";
    QTest::newRow("on OK") << "Button1";
  }

  // Other keys leave it showing.
  void escapeHidesTheWindow() {
    QFETCH(QString, focus);
    ClickButton(*form_, "ToolButton13");
    auto* control = Find<QWidget>(*about_, qPrintable(focus));
    // Key_A goes to the same control first, to show that only Escape hides the form.
    QTest::keyClick(control, Qt::Key_A);
    QVERIFY(about_->isVisible());
    QTest::keyClick(control, Qt::Key_Escape);
    QVERIFY(about_->isHidden());
  }

  void mainWindowStaysUsableWhileItShows() {
    ClickButton(*form_, "ToolButton13");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    // The main window's buttons still reach the simulation while About shows; a nonzero PosZ shows
    // the clicks took effect.
    QVERIFY(form_->Simulation().PosZ > 0.0);
    ClickButton(*form_, "ToolButton13");
    QVERIFY(about_->isVisible());
  }

  // The program's own event loop ends, although the About window was showing.
  void closingTheMainWindowEndsTheProgramWithAboutShowing() {
    ClickButton(*form_, "ToolButton13");
    // A zero delay asks the loop to exit at once, and its exit code must be 0 even though About
    // was visible.
    QCOMPARE(ExitFromTheEventLoop(*form_, std::chrono::milliseconds(0)), 0);
    QVERIFY(!about_->isVisible());
  }

 private:
  // Set in init from form_'s children, so the main window, not the test, owns the form.
  TForm2* about_ = nullptr;
};

// Runs the private slots in order, each data row separately, with init before each.
QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
