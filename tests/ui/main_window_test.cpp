/*
 * Checks the main window, TForm1, through the window_driver helpers, which click buttons and menu
 * items by object name and type into fields. Each test then compares shown text, Simulation()
 * state, and the pixels of the four PictureViews. MainWindowFixture opens a fresh window under the
 * C locale for every test function, so one test's run or typed fields never carry into the next.
 * Paired _data functions give rows that the test of the same name fetches with QFETCH. Many
 * expected pixels rest on the picture sizes checked in windowAtStart and on the default first path
 * traced in defaultPathStepByStep.
 */
#include <QLocale>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/Unit2.h"
#include "ui/trace_views.h"

namespace {

// Used to count untouched pixels of the trace picture in the straight-path test.
constexpr QRgb White = qRgb(255, 255, 255);

// The 3 x 3 dot a wall mark leaves with its top-left corner at (x, y).
std::vector<QPoint> DotAt(int x, int y) {
  // QCOMPARE of vectors depends on order, so the points are listed row by row, left to right
  // within each row. For example, DotAt(62, 58) gives the nine points with x in 62..64 and y in
  // 58..60.
  std::vector<QPoint> dot;
  for (int row = y; row < y + 3; ++row)
    for (int column = x; column < x + 3; ++column) dot.emplace_back(column, row);
  return dot;
}

// Reads "enabled" as a property through QObject, so one helper serves both widgets (tool buttons)
// and QActions (menu items such as Run2 or SaveParameter1).
bool IsEnabled(const QWidget& form, const char* name) {
  return Find<QObject>(form, name)->property("enabled").toBool();
}

}  // namespace

class MainWindowTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  // Image2 and Image3 are 125 x 117. The light-sources tests scale entry points onto them by these
  // numbers, for example 125 * 20 / 100 = 25.
  void windowAtStart() {
    QCOMPARE(form_->windowTitle(), QString("Photon Propogation in Random Medium"));
    QCOMPARE(form_->pos(), QPoint(193, 109));
    QCOMPARE(Find<TForm2>(*form_, "Form2")->pos(), QPoint(192, 107));
    QCOMPARE(TextOf(*form_, "Label26"), QString("Go"));
    auto* pages = Find<QTabWidget>(*form_, "PageControl1");
    QCOMPARE(pages->currentWidget(), Find<QWidget>(*form_, "TabSheet1"));
    QStringList order;
    for (int page = 0; page < pages->count(); ++page) order << pages->widget(page)->objectName();
    QCOMPARE(order, QStringList({"TabSheet1", "TabSheet2", "SourcePage", "TabSheet4", "TabSheet5"}));
    for (int page = 0; page < pages->count(); ++page) QVERIFY(pages->tabText(page).isEmpty());
    // The drawing's geometry rests on these sizes.
    QCOMPARE(Find<PictureView>(*form_, "Image1")->PictureSize(), QSize(287, 263));
    QCOMPARE(Find<PictureView>(*form_, "Image2")->PictureSize(), QSize(125, 117));
    QCOMPARE(Find<PictureView>(*form_, "Image3")->PictureSize(), QSize(125, 117));
    QCOMPARE(Find<PictureView>(*form_, "Image4")->PictureSize(), QSize(117, 117));
    QVERIFY(Find<TForm2>(*form_, "Form2")->isHidden());
  }

  // Each row gives a control and whether it is enabled before and after Initial. Only the three
  // stepping commands start disabled.
  void commandsEnabledBeforeAndAfterInitial_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("afterInitial");
    QTest::newRow("Initial") << "ToolButton4" << true << true;
    QTest::newRow("Run one step") << "ToolButton6" << false << true;
    QTest::newRow("AutoRun") << "ToolButton7" << false << true;
    QTest::newRow("&Run...") << "Run2" << false << true;
    QTest::newRow("&Save Parameter") << "SaveParameter1" << true << true;
    QTest::newRow("Open Parameter...") << "OpenParameter1" << true << true;
    QTest::newRow("Save &Output") << "SaveOutput1" << true << true;
    QTest::newRow("Run &L Change") << "RunLChange1" << true << true;
    QTest::newRow("Run L Change button") << "ToolButton15" << true << true;
    QTest::newRow("Run &Cycle") << "RunCycle1" << true << true;
    QTest::newRow("Save Parameter button") << "ToolButton1" << true << true;
    QTest::newRow("Save Output button") << "ToolButton2" << true << true;
  }

  void commandsEnabledBeforeAndAfterInitial() {
    QFETCH(QString, control);
    QFETCH(bool, atStart);
    QFETCH(bool, afterInitial);
    const QByteArray name = control.toLatin1();
    QCOMPARE(IsEnabled(*form_, name), atStart);
    ClickButton(*form_, "ToolButton4");
    QCOMPARE(IsEnabled(*form_, name), afterInitial);
  }

  // Both step commands are still disabled here, so nothing is drawn and no scatterers are placed.
  void stepBeforeInitialIsImpossible() {
    ClickButton(*form_, "ToolButton6");
    ChooseMenuItem(*form_, "Run1", "Run2");
    QVERIFY(Find<PictureView>(*form_, "Image1")->Picture().isNull());
    QCOMPARE(form_->Simulation().ScattererCount, 0);
  }

  // The first default path scatters once and leaves through the incident surface.
  void defaultPathStepByStep() {
    // The default Initial puts the photon at the centre of the z = 0 face of the default 100 x 100
    // cavity.
    ClickButton(*form_, "ToolButton4");
    const auto& state = form_->Simulation();
    QCOMPARE(state.PosX, 50.0);
    QCOMPARE(state.PosY, 50.0);
    QCOMPARE(state.PosZ, 0.0);

    // The first step only starts the path. Its trace begins on row 131 at the left edge, the shown
    // values are still zero, and Label26 stays "Go".
    ClickButton(*form_, "ToolButton6");
    const QImage& trace = PictureOf(*form_, "Image1");
    QCOMPARE(trace.pixel(0, 131), photonsim::Blue);
    for (const char* box : {"Edit2", "Edit5"}) QCOMPARE(TextOf(*form_, box), QString("0.00000"));
    for (const char* box : {"Edit3", "Edit6"}) QCOMPARE(TextOf(*form_, box), QString("0"));
    QCOMPARE(TextOf(*form_, "Label26"), QString("Go"));

    // The second step ends the path on the incident surface. Here Edit5 is exactly half of Edit2:
    // 35.4439672597915 / 2 = 17.72198362989575, which shows to 15 digits as 17.7219836298958. The
    // only exit mark is the red dot at Image3 (74, 95).
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(TextOf(*form_, "Edit2"), QString("35.4439672597915"));
    QCOMPARE(TextOf(*form_, "Edit3"), QString("0"));
    QCOMPARE(TextOf(*form_, "Edit5"), QString("17.7219836298958"));
    QCOMPARE(TextOf(*form_, "Edit6"), QString("1"));
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image3"), photonsim::Red), DotAt(74, 95));
    QVERIFY(IsBlank(PictureOf(*form_, "Image2")));
    QVERIFY(IsBlank(PictureOf(*form_, "Image4")));

    // A finished path stays as it is until the next Initial.
    const QImage traceAtWall = trace.copy();
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(trace, traceAtWall);
    QCOMPARE(TextOf(*form_, "Edit2"), QString("35.4439672597915"));
  }

  // The German locale is set after the fixture's C locale, so "2,5" is read as 2.5 and Edit2 shows
  // the default path's length with a comma.
  void outputsUseTheLocaleDecimalSeparator() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit8", "2,5");
    ClickButton(*form_, "ToolButton4");
    QCOMPARE(form_->Simulation().ScattererRadius, 2.5);
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(TextOf(*form_, "Edit2"), QString("35,4439672597915"));
  }

  // With no scatterers the path runs straight through. All 287 pixels of row 131 turn blue, and
  // the other 287 * 263 - 287 = 75,194 pixels stay white. The path length in Edit2 equals the
  // default L of 100.
  void straightPathCrossesRow131AndMarksTheOutputSurface() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "0");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");

    std::vector<QPoint> row131;
    for (int x = 0; x < 287; ++x) row131.emplace_back(x, 131);
    const QImage& trace = PictureOf(*form_, "Image1");
    QCOMPARE(PixelsOf(trace, photonsim::Blue), row131);
    QCOMPARE(PixelsOf(trace, White).size(), std::size_t(287 * 263 - 287));
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image2"), photonsim::Red), DotAt(62, 58));
    QCOMPARE(TextOf(*form_, "Edit2"), QString("100"));
    QCOMPARE(TextOf(*form_, "Edit5"), QString("100"));
    QCOMPARE(TextOf(*form_, "Edit6"), QString("0"));
  }

  // Each exit of the half-reflecting box's path is marked where it left as it
  // leaves; the lost share is 1/2 + 1/4 + 1/16.
  void reflectingWallsShowTheLostShareAndMarkEveryExit() {
    // Wall marks in Image4 sit at 117 * z / 12 truncated: z = 3.75 gives 36.56 → 36, z = 5.25
    // gives 51.19 → 51, and z = 11.25 gives 109.69 → 109. At most 10 more steps are allowed to
    // finish the path.
    SetUpHalfReflectingBox(*form_);
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(TextOf(*form_, "Label26"), QString("Go"));
    QVERIFY(!form_->Simulation().PathDone);
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image4"), photonsim::Blue), DotAt(36, 58));  // z = 3.75 of 12, y = 5

    for (int step = 0; step < 10 && !form_->Simulation().PathDone; ++step) ClickButton(*form_, "ToolButton6");
    QVERIFY(form_->Simulation().PathDone);
    QVERIFY(Find<QLineEdit>(*form_, "Edit4")->isEnabled());
    QCOMPARE(TextOf(*form_, "Edit4"), QString("0.8125"));
    QCOMPARE(TextOf(*form_, "Edit2"), QString("16"));
    QCOMPARE(TextOf(*form_, "Edit6"), QString("0"));
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image2"), photonsim::Red), DotAt(12, 58));
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image3"), photonsim::Red), DotAt(37, 58));
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image4"), photonsim::Red), DotAt(109, 58));  // z = 11.25
    std::vector<QPoint> blue;  // z = 3.75 and 5.25
    for (int row = 58; row < 61; ++row)
      for (int column : {36, 37, 38, 51, 52, 53}) blue.emplace_back(column, row);
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image4"), photonsim::Blue), blue);
    // The segments to x = 10 and back to x = 0 are drawn across the trace.
    const std::vector<QPoint> trace = PixelsOf(PictureOf(*form_, "Image1"), photonsim::Blue);
    // Rows at or below 260 and at or above 2 lie at the bottom and top edges of the 263-row trace,
    // where the crossings of the side walls are drawn.
    QVERIFY(std::any_of(trace.begin(), trace.end(), [](const QPoint& p) { return p.y() >= 260; }));
    QVERIFY(std::any_of(trace.begin(), trace.end(), [](const QPoint& p) { return p.y() <= 2; }));
  }

  void clearDuringAPathKeepsThePen() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    ClickButton(*form_, "ToolButton6");  // the first path ends on the incident surface
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");  // the second one scatters seven times
    auto* trace = Find<PictureView>(*form_, "Image1");
    // The second path is still under way here, so the pen has a position that the next step must
    // continue from.
    const PixelPoint pen = trace->PenPosition();

    ClickButton(*form_, "ToolButton16");
    for (const char* view : {"Image1", "Image2", "Image3", "Image4"}) QVERIFY(IsWhite(PictureOf(*form_, view)));
    QCOMPARE(trace->PenPosition(), pen);

    // The next step starts drawing from the kept pen pixel, which is why that pixel turns blue
    // again on a white picture.
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(trace->Picture().pixel(int(pen.x), int(pen.y)), photonsim::Blue);
    QVERIFY(trace->PenPosition() != pen);

    // The button performs the menu item's click, which a disabled item ignores.
    Find<QAction>(*form_, "Clear1")->setEnabled(false);
    ClickButton(*form_, "ToolButton16");
    QVERIFY(!IsWhite(trace->Picture()));
  }

  void navigation_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("page");
    QTest::newRow("Show Image button") << "" << "ToolButton9" << "TabSheet4";
    QTest::newRow("&Show Image") << "Run1" << "ShowImage1" << "TabSheet4";
    QTest::newRow("Set Up Parameter button") << "" << "ToolButton11" << "TabSheet2";
    QTest::newRow("&Set Up Parameter") << "Help1" << "Abour1" << "TabSheet2";
    QTest::newRow("Back to Main Page") << "" << "Button2" << "TabSheet1";
  }

  void navigation() {
    QFETCH(QString, menu);
    QFETCH(QString, control);
    QFETCH(QString, page);
    // The test starts on the Show Image page. Rows expecting that page first move to the set-up
    // page, so each row sees the page change.
    ClickButton(*form_, "ToolButton9");
    if (page == "TabSheet4") ClickButton(*form_, "ToolButton11");
    Choose(menu, control);
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->currentWidget()->objectName(), page);
  }

  void aboutCommandsShowTheAboutWindow_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("control");
    QTest::newRow("About... button") << "" << "ToolButton13";
    QTest::newRow("Content button") << "" << "ToolButton14";
    QTest::newRow("&About") << "Help2" << "About1";
    QTest::newRow("&Content") << "Help2" << "Content1";
  }

  void aboutCommandsShowTheAboutWindow() {
    QFETCH(QString, menu);
    QFETCH(QString, control);
    // Form2 is a child found under the main window, and it must still show as a window of its own.
    auto* about = Find<TForm2>(*form_, "Form2");
    Choose(menu, control);
    QVERIFY(about->isVisible());
    QVERIFY(about->isWindow());
    QCOMPARE(about->windowTitle(), QString("About photonsim"));
  }

  // Within a menu no two items share an accelerator, so that each letter
  // chooses one item.
  void noMenuUsesAnAcceleratorTwice() {
    // QKeySequence::mnemonic gives the Alt+letter marked by & in an item's text. Items without one
    // are skipped, and the QMap of keys taken so far catches a second item with the same letter,
    // naming both items.
    for (QAction* menu : Find<QMenuBar>(*form_, "MainMenu1")->actions()) {
      QMap<QKeySequence, QString> taken;
      for (const QAction* item : menu->menu()->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(item->text());
        if (key.isEmpty()) continue;
        QVERIFY2(!taken.contains(key), qPrintable(menu->text() + ": " + taken.value(key) + " and " + item->text()));
        taken.insert(key, item->text());
      }
    }
  }

  void exitClosesTheMainWindow() {
    ChooseMenuItem(*form_, "File1", "Exit1");
    QVERIFY(!form_->isVisible());
  }

  // A failed first Initial leaves stepping impossible.
  void failingInitialShowsTheErrorBox_data() {
    // Every row expects the field to be shown, focused and selected. "1,5" fails because the
    // fixture set the C locale, and 1e400 lies beyond the range of a double.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("textFails");  // then the field is shown, focused and selected
    QTest::newRow("bad count") << "Edit7" << "4000x" << "# of Scatterer: '4000x' is not a valid integer value." << true;
    QTest::newRow("too many") << "Edit7" << "1000001" << "# of Scatterer: '1000001' is too many scatterers: at most 1000000." << true;
    QTest::newRow("bad radius") << "Edit8" << "abc" << "Radiu of Scatterer: 'abc' is not a valid floating point value." << true;
    QTest::newRow("bad YD") << "Edit13" << "1,5" << "YD: '1,5' is not a valid floating point value." << true;
    QTest::newRow("zero Lx") << "Edit9" << "0" << "Lx = '0': a cavity size must be finite and greater than 0." << true;
    QTest::newRow("zero L") << "Edit11" << "0" << "L = '0': a cavity size must be finite and greater than 0." << true;
    QTest::newRow("bad steps") << "Edit17" << "" << "Number of Monto Carlo Step: '' is not a valid integer value." << true;
    QTest::newRow("radius beyond a double")
        << "Edit8" << "1e400" << "Radiu of Scatterer: '1e400' is not a valid floating point value." << true;
  }

  void failingInitialShowsTheErrorBox() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(bool, textFails);
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, field.toLatin1(), text);
    // Leaving the set-up page makes the page switch on failure visible in the check below.
    ClickButton(*form_, "Button2");  // away from the set-up page
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    auto* const edit = Find<QLineEdit>(*form_, field.toLatin1());
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->currentWidget()->objectName() == "TabSheet2", textFails);
    QCOMPARE(form_->focusWidget() == edit, textFails);
    if (textFails) QCOMPARE(edit->selectedText(), text);
    QVERIFY(box.shown);
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, QString("photonsim"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // After a failed first Initial, stepping, AutoRun and Run remain disabled.
    for (const char* control : {"ToolButton6", "ToolButton7", "Run2"}) QVERIFY(!IsEnabled(*form_, control));
  }

  // A zero cavity size is refused before any field is taken: the path, its
  // medium, the indicator and the pen stay as they were.
  void zeroCavityAtInitialKeepsThePathState() {
    // One step in an empty cavity finishes the first path, which gives known state to compare
    // after the refusal.
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "0");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    auto* trace = Find<PictureView>(*form_, "Image1");
    const PixelPoint pen = trace->PenPosition();
    const QImage traceAtWall = trace->Picture().copy();

    // Only after a scatterer count of 3 and Lx = 0 are typed together can the unchanged
    // ScattererCount of 0 show that no field was taken.
    TypeInto(*form_, "Edit7", "3");
    TypeInto(*form_, "Edit9", "0");
    const std::uint32_t seedBefore = form_->Simulation().RandomSeed;
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QCOMPARE(box.text, QString("Lx = '0': a cavity size must be finite and greater than 0."));
    const auto& state = form_->Simulation();
    QCOMPARE(state.ScattererCount, 0);
    QCOMPARE(state.RandomSeed, seedBefore);
    QCOMPARE(state.CavityLx, 100.0);
    QCOMPARE(state.PosX, 50.0);
    QCOMPARE(state.PathLength, 100.0);
    QVERIFY(state.PathDone);
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    QCOMPARE(trace->PenPosition(), pen);
    QCOMPARE(trace->PenColor(), QColor(photonsim::Blue));

    // The finished path stays finished, so stepping draws nothing new.
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(trace->Picture(), traceAtWall);
  }

  // Ly = 0 is refused at Initial; the path set up before goes on in its own
  // cavity and leaves it through the output surface.
  void zeroLyIsRefusedAndThePathGoesOnInItsCavity() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "0");
    ClickButton(*form_, "ToolButton4");
    // Only Ly is made 0, after a valid Initial in an empty cavity.
    TypeInto(*form_, "Edit10", "0");
    const ErrorBoxSeen box = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QCOMPARE(box.text, QString("Ly = '0': a cavity size must be finite and greater than 0."));
    QCOMPARE(form_->Simulation().CavityLy, 100.0);
    // The step uses the cavity kept from the earlier Initial, so it raises no error box. The path
    // leaves through the output surface with length 100 and the same red dot as the straight-path
    // test.
    const ErrorBoxSeen step = WatchErrorBox([this] { ClickButton(*form_, "ToolButton6"); });
    QVERIFY(!step.shown);
    QCOMPARE(TextOf(*form_, "Edit2"), QString("100"));
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image2"), photonsim::Red), DotAt(62, 58));
  }

  // Drawn in the designed pixels in any window; a larger window shows the
  // pictures over the room it gains.
  void picturesStretchOverALargerWindowAndKeepTheirPixels() {
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    auto* trace = Find<PictureView>(*form_, "Image1");
    auto* walls = Find<PictureView>(*form_, "Image4");
    const QSize traceSize = trace->size(), wallsSize = walls->size();
    const QImage before = trace->Picture();
    // Doubling the window must widen the views by more than half. QTRY_VERIFY waits for the layout
    // to catch up.
    form_->resize(form_->size() * 2);
    QTRY_VERIFY(trace->width() > traceSize.width() * 3 / 2);
    QVERIFY(trace->height() > traceSize.height() * 3 / 2);
    // The walls view sits on the Show Image page, so that page is shown before its size is
    // checked.
    ClickButton(*form_, "ToolButton9");
    QTRY_VERIFY(walls->width() > wallsSize.width() * 3 / 2);
    QCOMPARE(trace->Picture(), before);
    // A step after the resize still draws into a picture of the designed size.
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(trace->Picture().size(), traceSize);
  }

 private:
  // A control of a table row: a button, or an item of the menu named.
  void Choose(const QString& menu, const QString& control) {
    // An empty menu name in a table row means the control is a button.
    if (menu.isEmpty()) {
      ClickButton(*form_, control.toLatin1());
    } else {
      ChooseMenuItem(*form_, menu.toLatin1(), control.toLatin1());
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
