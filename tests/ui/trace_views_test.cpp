/*
 * Checks the drawing helpers behind the trace picture and the three wall-pattern pictures, the
 * number formatting and the error box text. Tests build their own PictureView objects at the main
 * window's sizes through Views, fill a SimulationState with DefaultCavity or SkewedCavity, call
 * one photonsim function and compare the pixels of one colour with exact blocks or lists.
 * Floating-point failures arrive as SimulationError; FailureOf turns one into its message, so a
 * test can check both the message and what was drawn before the failure. Each _data slot supplies
 * the rows for the slot of the same name without the suffix.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "simulation/numbers/simulation_error.h"
#include "tests/ui/window_driver.h"
#include "ui/error_box.h"
#include "ui/format_number.h"
#include "ui/image_list.h"
#include "ui/trace_views.h"

using photonsim::Black;
using photonsim::Blue;
using photonsim::Green;
using photonsim::Red;

namespace {

// Picture views at the sizes the main window gives them.
struct Views {
  Views() {
    // Width 287 goes with z and height 263 with x, since SetTraceScales gives ScaleX = 263 / Lx
    // and ScaleZ = 287 / L.
    trace.resize(287, 263);
    outputSurface.resize(125, 117);
    reflectedSurface.resize(125, 117);
    walls.resize(117, 117);
  }
  // The three pattern views in the order output surface, reflected surface and walls; the view
  // column of wallMarks_data numbers them 0 to 2 in this order.
  photonsim::PatternViews Patterns() { return {outputSurface, reflectedSurface, walls}; }

  PictureView trace;
  PictureView outputSurface;
  PictureView reflectedSurface;
  PictureView walls;
};

// The default cavity, 100 on each side, with the photon at (x, y, z).
photonsim::SimulationState DefaultCavity(double x = 0.0, double y = 0.0, double z = 0.0) {
  photonsim::SimulationState state;
  // Every field besides the sides, the radius and the position keeps SimulationState's defaults.
  state.CavityLx = state.CavityLy = state.CavityL = 100.0;
  state.ScattererRadius = 2.5;
  state.PosX = x;
  state.PosY = y;
  state.PosZ = z;
  return state;
}

// A cavity of three different sizes, so that no divisor can stand in for another.
photonsim::SimulationState SkewedCavity(double x, double y, double z) {
  // Lx stays 100 while Ly becomes 50 and L 200, so a mark divided by the wrong side lands
  // somewhere else.
  photonsim::SimulationState state = DefaultCavity(x, y, z);
  state.CavityLy = 50.0;
  state.CavityL = 200.0;
  return state;
}

// 2.63 for x and 2.87 for z, what SetTraceScales gives the default cavity in a 287 x 263 trace.
photonsim::TraceScales DefaultScales() { return {263.0 / 100.0, 287.0 / 100.0}; }

std::vector<QPoint> Block(int left, int top, int right, int bottom) {
  // Lists the half-open rectangle [left, right) x [top, bottom) row by row, left to right;
  // QCOMPARE against PixelsOf compares the vectors in order, so PixelsOf must list pixels in this
  // same order.
  std::vector<QPoint> block;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) block.emplace_back(x, y);
  return block;
}

QString FailureOf(const std::function<void()>& action) {
  // Only SimulationError is caught; an empty result means the action finished, and any other
  // exception escapes and fails the test.
  try {
    action();
  } catch (const photonsim::SimulationError& error) {
    return error.what();
  }
  return {};
}

}  // namespace

// Lets WallMarks be a QTest data column in wallMarks_data.
Q_DECLARE_METATYPE(photonsim::WallMarks)

class TraceViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void toPixelTruncatesTowardZeroOrFails_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<bool>("fails");
    QTest::newRow("positive") << 2.9 << 2 << false;
    QTest::newRow("negative") << -2.9 << -2 << false;
    // INT_MAX + 0.9 truncates to INT_MAX but INT_MAX + 1 fails, and the same holds at INT_MIN, so
    // the limit applies to the truncated value; NaN fails as well.
    QTest::newRow("largest") << 2147483647.9 << std::numeric_limits<int>::max() << false;
    QTest::newRow("just too large") << 2147483648.0 << 0 << true;
    QTest::newRow("smallest") << -2147483648.9 << std::numeric_limits<int>::min() << false;
    QTest::newRow("just too small") << -2147483649.0 << 0 << true;
    QTest::newRow("huge") << 1e300 << 0 << true;
    QTest::newRow("not a number") << std::nan("") << 0 << true;
  }

  void toPixelTruncatesTowardZeroOrFails() {
    QFETCH(double, value);
    QFETCH(int, pixel);
    QFETCH(bool, fails);
    // Assigned only if ToPixel returns, which is why a failing row's pixel of 0 is never compared.
    std::int32_t converted = 0;
    const QString failure = FailureOf([&] { converted = photonsim::ToPixel(value); });
    QCOMPARE(failure, fails ? QString("Invalid floating point operation") : QString());
    if (!fails) QCOMPARE(converted, pixel);
  }

  void lineLeavesOutItsEndPoint() {
    PictureView view;
    view.resize(10, 10);
    view.MoveTo({1, 1});
    // From (1, 1) to (4, 1) the pixels in columns 1, 2 and 3 are coloured but not 4, and the pen
    // is left at the end point.
    view.LineTo({4, 1});
    QCOMPARE(PixelsOf(view.Picture(), qRgb(0, 0, 0)), Block(1, 1, 4, 2));
    QCOMPARE(view.PenPosition(), PixelPoint({4, 1}));
  }

  // Only the part inside the picture is visited, so this takes no time.
  void lineFromTheFarEndsOfThePixelRangeIsClipped() {
    PictureView view;
    view.resize(5, 5);
    // Held as 64-bit so the ends of the 32-bit pixel range pass unchanged; the line from (INT_MIN,
    // INT_MIN) to (INT_MAX, INT_MAX) crosses the 5 x 5 picture along its diagonal, from (0, 0) to
    // (4, 4).
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    view.MoveTo({lowest, lowest});
    view.LineTo({highest, highest});
    std::vector<QPoint> diagonal;
    for (int i = 0; i < 5; ++i) diagonal.emplace_back(i, i);
    QCOMPARE(PixelsOf(view.Picture(), qRgb(0, 0, 0)), diagonal);
  }

  void ellipseExcludesRightAndBottomEdges() {
    PictureView view;
    view.resize(10, 10);
    view.SetBrushColor(Blue);
    view.Ellipse({2, 2}, {5, 5});
    // The rectangle (2, 2)-(5, 5) covers 3 x 3 pixels; the outline is that block without index 4,
    // its centre (3, 3), which takes the blue brush.
    std::vector<QPoint> outline = Block(2, 2, 5, 5);
    outline.erase(outline.begin() + 4);
    QCOMPARE(PixelsOf(view.Picture(), qRgb(0, 0, 0)), outline);
    QCOMPARE(PixelsOf(view.Picture(), Blue), Block(3, 3, 4, 4));
    // A reversed rectangle is the same ellipse; an empty one draws nothing.
    view.Whiten({0, 0}, {10, 10});
    view.Ellipse({5, 5}, {2, 2});
    QCOMPARE(PixelsOf(view.Picture(), qRgb(0, 0, 0)), outline);
    view.Whiten({0, 0}, {10, 10});
    // Zero width, from x = 2 to 2, makes an empty rectangle, so nothing is drawn even though it is
    // 6 high.
    view.Ellipse({2, 2}, {2, 8});
    QVERIFY(IsWhite(view.Picture()));
  }

  void scattererDiscIsScaledAlongZ() {
    Views views;
    photonsim::SimulationState state = DefaultCavity();
    state.ScattererCount = 1;
    state.ScatX = {30.0};
    state.ScatY = {80.0};
    state.ScatZ = {70.0};
    // A line drawn before the scatterers, which DrawScatterers must wipe while keeping the pen at
    // its end.
    views.trace.MoveTo({7, 9});
    views.trace.LineTo({20, 9});
    photonsim::DrawScatterers(views.trace, DefaultScales(), state);

    // a = 78, b = 200, r = 7: the rectangle (193, 71)-(207, 85), on a whitened picture.
    const QImage& trace = views.trace.Picture();
    // Truncation gives 30 * 2.63 = 78.9 → row 78, 70 * 2.87 = 200.9 → column 200, and 2.5 * 2.87 =
    // 7.175 → radius 7 in both directions, so the disc uses ScaleZ alone.
    const std::vector<QPoint> disc = PixelsOf(trace, Red);
    // Every pixel is white or red, so the earlier line is gone.
    QCOMPARE(PixelsOf(trace, qRgb(255, 255, 255)).size() + disc.size(), std::size_t(287 * 263));
    for (const QPoint& inside : {QPoint(200, 78), QPoint(193, 78), QPoint(206, 78), QPoint(200, 71)})
      QVERIFY2(trace.pixel(inside) == Red, qPrintable(QString("(%1, %2)").arg(inside.x()).arg(inside.y())));
    // Column 207 and row 85 fall outside, as the ellipse rule above excludes right and bottom
    // edges, and the corner (193, 71) is outside the round shape.
    for (const QPoint& outside : {QPoint(207, 78), QPoint(200, 85), QPoint(193, 71), QPoint(192, 78)})
      QVERIFY(trace.pixel(outside) != Red);
    QCOMPARE(views.trace.PenPosition(), PixelPoint({20, 9}));
    QCOMPARE(views.trace.PenColor(), QColor(Red));
  }

  void scalesDivideThePictureByTheCavity() {
    PictureView trace;
    trace.resize(287, 263);
    photonsim::SimulationState state = SkewedCavity(0.0, 0.0, 0.0);
    // Lx = 50 and L = 200 give ScaleX = 263 / 50 = 5.26 and ScaleZ = 287 / 200 = 1.435.
    state.CavityLx = 50.0;
    photonsim::TraceScales scales;
    photonsim::SetTraceScales(scales, trace, state);
    QCOMPARE(scales.ScaleX, 263.0 / 50.0);
    QCOMPARE(scales.ScaleZ, 287.0 / 200.0);
    // ScaleX is stored before ScaleZ fails.
    state.CavityLx = 25.0;
    // 287 / 0 fails, but ScaleX = 263 / 25 = 10.52 has already been stored, and ScaleZ keeps its
    // earlier value.
    state.CavityL = 0.0;
    QCOMPARE(FailureOf([&] { photonsim::SetTraceScales(scales, trace, state); }),
             QString("Floating point division by zero"));
    QCOMPARE(scales.ScaleX, 263.0 / 25.0);
    QCOMPARE(scales.ScaleZ, 287.0 / 200.0);
  }

  // A path straight to a wall right after the medium is drawn is red.
  void wallSegmentKeepsThePenColour() {
    Views views;
    const photonsim::SimulationState state = DefaultCavity(50.0, 0.0, 50.0);
    // The photon at x = 50, z = 50 maps to row 50 * 2.63 = 131.5 → 131 and column 50 * 2.87 =
    // 143.5 → 143; the end pixel is left out, so the red run covers columns 0 to 142.
    views.trace.MoveTo({0, 131});
    photonsim::DrawScatterers(views.trace, DefaultScales(), state);
    photonsim::DrawStepSegment(views.trace, DefaultScales(), state, photonsim::StepKind::WallReached);
    QCOMPARE(PixelsOf(views.trace.Picture(), Red), Block(0, 131, 143, 132));
    // A scattered step turns the pen back to blue.
    photonsim::DrawStepSegment(views.trace, DefaultScales(), state, photonsim::StepKind::Scattered);
    QCOMPARE(views.trace.PenColor(), QColor(Blue));
  }

  void wallMarks_data() {
    QTest::addColumn<photonsim::WallMarks>("marks");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("view");  // 0 output surface, 1 reflected surface, 2 walls
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QPoint>("dot");
    // Each dot is the 3 x 3 block whose top-left corner is given; for the output surface x = 20 of
    // 100 over 125 columns gives 25, and y = 40 of Ly = 50 over 117 rows gives 93.6 → 93.
    QTest::newRow("output surface") << photonsim::WallMarks{.outputSurface = true} << 20.0 << 40.0 << 200.0 << 0
                                    << Red << QPoint(25, 93);
    // The name says x is multiplied by the width before the division by Lx: 5.6 * 125 / 100 must
    // land in column 7.
    QTest::newRow("product before quotient") << photonsim::WallMarks{.outputSurface = true} << 5.6 << 0.0 << 200.0
                                             << 0 << Red << QPoint(7, 0);
    QTest::newRow("incident surface") << photonsim::WallMarks{.incidentSurface = true} << 20.0 << 40.0 << 0.0 << 1
                                      << Red << QPoint(25, 93);
    // On the walls view, the x walls put z along the columns, 150 * 117 / 200 = 87.75 → 87, and
    // the y walls put x along the rows, 20 * 117 / 100 = 23.4 → 23; x = 0 is red, x = Lx blue, y =
    // 0 green and y = Ly black.
    QTest::newRow("x = 0") << photonsim::WallMarks{.wallX0 = true} << 0.0 << 40.0 << 150.0 << 2 << Red
                           << QPoint(87, 93);
    QTest::newRow("x = Lx") << photonsim::WallMarks{.wallXL = true} << 100.0 << 40.0 << 150.0 << 2 << Blue
                            << QPoint(87, 93);
    QTest::newRow("y = 0") << photonsim::WallMarks{.wallY0 = true} << 20.0 << 0.0 << 150.0 << 2 << Green
                           << QPoint(87, 23);
    QTest::newRow("y = Ly") << photonsim::WallMarks{.wallYL = true} << 20.0 << 50.0 << 150.0 << 2 << Black
                            << QPoint(87, 23);
  }

  void wallMarks() {
    QFETCH(photonsim::WallMarks, marks);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(int, view);
    QFETCH(QRgb, colour);
    QFETCH(QPoint, dot);
    Views views;
    photonsim::DrawWallMarks(views.Patterns(), SkewedCavity(x, y, z), marks);
    const PictureView* pictures[] = {&views.outputSurface, &views.reflectedSurface, &views.walls};
    // A mark lands only on its own view, and the other two pictures stay blank.
    for (int other = 0; other < 3; ++other) {
      if (other == view) continue;
      QVERIFY(IsBlank(pictures[other]->Picture()));
    }
    QCOMPARE(PixelsOf(pictures[view]->Picture(), colour), Block(dot.x(), dot.y(), dot.x() + 3, dot.y() + 3));
  }

  // The edge x = 0, z = L is marked twice; its side-wall dot falls just outside.
  void markOnAFarEdgeLiesOutsideThePicture() {
    Views views;
    // y = 50 gives 50 * 117 / 100 = 58.5 → row 58 on the output surface; on the walls view z = L =
    // 100 gives column 117, one past the last, so only the pen turns red.
    photonsim::DrawWallMarks(views.Patterns(), DefaultCavity(0.0, 50.0, 100.0), {.outputSurface = true, .wallX0 = true});
    QCOMPARE(PixelsOf(views.outputSurface.Picture(), Red), Block(0, 58, 3, 61));
    QVERIFY(IsWhite(views.walls.Picture()));
    QCOMPARE(views.walls.PenColor(), QColor(Red));
  }

  void zeroLxStopsTheMarks_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("message");
    QTest::newRow("0 / 0") << 0.0 << "Invalid floating point operation";
    QTest::newRow("x / 0") << 1.0 << "Floating point division by zero";
  }

  void zeroLxStopsTheMarks() {
    QFETCH(double, x);
    QFETCH(QString, message);
    Views views;
    photonsim::SimulationState state = DefaultCavity(x, 0.0, 50.0);
    state.CavityLx = 0.0;
    // The x = 0 mark needs no Lx and is drawn; the y = 0 mark fails and the last one is never drawn.
    const photonsim::WallMarks marks{.wallX0 = true, .wallY0 = true, .wallYL = true};
    QCOMPARE(FailureOf([&] { photonsim::DrawWallMarks(views.Patterns(), state, marks); }), message);
    // The nine red pixels are the single x = 0 dot; the green pen shows the y = 0 mark set its
    // colour before its division failed.
    QCOMPARE(PixelsOf(views.walls.Picture(), Red).size(), std::size_t(9));
    QVERIFY(PixelsOf(views.walls.Picture(), Black).empty());
    QCOMPARE(views.walls.PenColor(), QColor(Green));
  }

  void overflowingMarkFails() {
    Views views;
    // 9e307 * 125 exceeds the double range before the division by 1e308, so this fails instead of
    // landing in column 112.
    photonsim::SimulationState state = DefaultCavity(9e307, 0.0, 100.0);
    state.CavityLx = 1e308;
    QCOMPARE(FailureOf([&] { photonsim::DrawWallMarks(views.Patterns(), state, {.outputSurface = true}); }),
             QString("Floating point overflow"));
    QVERIFY(IsBlank(views.outputSurface.Picture()));
  }

  void traceMappingFailures_data() {
    QTest::addColumn<double>("z");
    QTest::addColumn<QString>("message");
    // z = 1e308 times 2.87 overflows; z = 1e9 gives 2.87e9, finite but above INT_MAX, so the pixel
    // conversion fails.
    QTest::newRow("product overflows") << 1e308 << "Floating point overflow";
    QTest::newRow("beyond 32 bits") << 1e9 << "Invalid floating point operation";
  }

  void traceMappingFailures() {
    QFETCH(double, z);
    QFETCH(QString, message);
    Views views;
    const photonsim::SimulationState state = DefaultCavity(0.0, 0.0, z);
    QCOMPARE(FailureOf([&] { photonsim::SetTraceStart(views.trace, DefaultScales(), state); }), message);
    QCOMPARE(views.trace.PenColor(), QColor(Blue));
  }

  void clearViewsWhitensAllFourAndKeepsThePens() {
    Views views;
    const photonsim::SimulationState state = DefaultCavity(0.0, 50.0, 50.0);
    photonsim::SetTraceStart(views.trace, DefaultScales(), state);
    views.trace.LineTo({0, 0});
    photonsim::DrawWallMarks(views.Patterns(), state, {.outputSurface = true, .incidentSurface = true, .wallX0 = true});
    for (const PictureView* view : {&views.trace, &views.outputSurface, &views.reflectedSurface, &views.walls})
      QVERIFY(!IsBlank(view->Picture()));
    photonsim::ClearViews(views.trace, views.Patterns());
    for (const PictureView* view : {&views.trace, &views.outputSurface, &views.reflectedSurface, &views.walls})
      QVERIFY(IsWhite(view->Picture()));
    // The pen stays at (0, 0), where the LineTo left it.
    QCOMPARE(views.trace.PenPosition(), PixelPoint({0, 0}));
    QCOMPARE(views.trace.PenColor(), QColor(Blue));
    QCOMPARE(views.trace.Picture().size(), QSize(287, 263));
  }

  void formatNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << '.' << "0";
    QTest::newRow("count") << 17.0 << '.' << "17";
    QTest::newRow("no group separator") << 1234567.0 << ',' << "1234567";
    // The separator replaces the decimal point, and no grouping is added.
    QTest::newRow("locale separator") << 3.5 << ',' << "3,5";
    // Only 15 significant digits are kept, so 0.1 + 0.2 prints as 0.3, yet a 15-digit integer is
    // shown whole; 1e15 switches to an exponent with a sign and at least two digits.
    QTest::newRow("15 digits") << 0.1 + 0.2 << '.' << "0.3";
    QTest::newRow("15 digits kept") << 123456789012345.0 << '.' << "123456789012345";
    QTest::newRow("negative") << -2.25 << '.' << "-2.25";
    QTest::newRow("small") << 0.0001 << '.' << "0.0001";
    QTest::newRow("large exponent") << 1e15 << '.' << "1e+15";
    QTest::newRow("small exponent") << 1.5e-7 << ',' << "1,5e-07";
  }

  void formatNumber() {
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(photonsim::FormatNumber(value, separator)), text);
  }

  void errorBoxTextEndsWithAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // A full stop is added when the last character sorts after '.', as '/', digits and letters do,
    // and not when it is '.' or a quote, which sorts before it; an empty message stays empty.
    QTest::newRow("letter") << "Floating point overflow" << "Floating point overflow.";
    QTest::newRow("digit") << "at most 1000000" << "at most 1000000.";
    QTest::newRow("slash sorts after") << "a/" << "a/.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("quote sorts before") << "'x'" << "'x'";
    QTest::newRow("empty") << "" << "";
  }

  void errorBoxTextEndsWithAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
  }

  void imageListHoldsFourteenIcons() {
    const QList<QIcon> icons = CreateImageList1();
    QCOMPARE(icons.size(), ImageListSize);
    // value(0) yields an empty QSize for an icon with no sizes, so such an icon fails the
    // comparison instead of reading out of range.
    for (const QIcon& icon : icons) QCOMPARE(icon.availableSizes().value(0), QSize(16, 16));
  }
};

// QTEST_MAIN creates the application object that the PictureView widgets need before the slots
// run.
QTEST_MAIN(TraceViewsTest)
#include "trace_views_test.moc"
