#include "ui/trace_views.h"

#include <cmath>
#include <limits>

#include "simulation/numbers/floating_point.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Each product or quotient is checked before it is truncated, as written.
std::int32_t ProductPixel(double factor, double otherFactor) {
  ClearFloatingPointFaults();
  const double scaled = factor * otherFactor;
  CheckFloatingPoint(scaled);
  return ToPixel(scaled);
}

std::int32_t MarkPixel(int viewExtent, double coordinate, double cavityExtent) {
  ClearFloatingPointFaults();
  const double mapped = (viewExtent * coordinate) / cavityExtent;
  CheckFloatingPoint(mapped);
  return ToPixel(mapped);
}

double CheckedQuotient(double numerator, double denominator) {
  ClearFloatingPointFaults();
  const double quotient = numerator / denominator;
  CheckFloatingPoint(quotient);
  return quotient;
}

PixelPoint TracePosition(const TraceScales& scales, const SimulationState& state) {
  const std::int32_t x = ProductPixel(state.PosZ, scales.ScaleZ);
  return {x, ProductPixel(state.PosX, scales.ScaleX)};
}

void DrawMark(PictureView& view, QRgb colour, double across, double acrossExtent, double down, double downExtent) {
  view.SetPenColor(colour);
  view.SetBrushColor(colour);
  const QSize size = view.PictureSize();
  const std::int64_t x = MarkPixel(size.width(), across, acrossExtent);
  const std::int64_t y = MarkPixel(size.height(), down, downExtent);
  view.Ellipse({x, y}, {x + MarkDotSize, y + MarkDotSize});
}

// The first value past the 32-bit pixel range, exact as a double.
constexpr double PixelRangeEnd = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;

// Every pixel's centre lies within `radius` of (x, y); a picture is convex,
// so its corner pixels' centres decide.
bool CoversPicture(const QSize& size, double x, double y, double radius) {
  for (const double cornerX : {0.5, size.width() - 0.5}) {
    for (const double cornerY : {0.5, size.height() - 0.5}) {
      if (!(std::hypot(cornerX - x, cornerY - y) < radius)) return false;
    }
  }
  return true;
}

}  // namespace

std::int32_t ToPixel(double value) {
  // Compared as doubles, where both limits are exact; NaN fails too.
  constexpr double lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
  if (!(value > lowest && value < PixelRangeEnd)) throw SimulationError(InvalidOperationMessage);
  return static_cast<std::int32_t>(value);
}

void SetTraceScales(TraceScales& scales, const PictureView& trace, const SimulationState& state) {
  const QSize size = trace.PictureSize();
  scales.ScaleX = CheckedQuotient(size.height(), state.CavityLx);
  scales.ScaleZ = CheckedQuotient(size.width(), state.CavityL);
}

void SetTraceStart(PictureView& trace, const TraceScales& scales, const SimulationState& state) {
  trace.SetPenColor(Blue);
  trace.MoveTo(TracePosition(scales, state));
}

void DrawStepSegment(PictureView& trace, const TraceScales& scales, const SimulationState& state, StepKind kind) {
  if (kind == StepKind::Nothing) return;
  // A segment that ends the path at the wall keeps the pen colour it finds;
  // one reflected there goes on as the path's other segments do.
  if (kind == StepKind::Scattered || kind == StepKind::WallReflected) trace.SetPenColor(Blue);
  trace.LineTo(TracePosition(scales, state));
}

void DrawWallMarks(PatternViews views, const SimulationState& state, const WallMarks& marks) {
  DrawWallMarks(views, PhotonOf(state).position, {state.CavityLx, state.CavityLy, state.CavityL}, marks);
}

void DrawWallMarks(PatternViews views, const Vec3& end, const Cavity& cavity, const WallMarks& marks) {
  const double x = end.x, y = end.y, z = end.z;
  const double lx = cavity.lx, ly = cavity.ly, l = cavity.l;
  if (marks.outputSurface) DrawMark(views.outputSurface, Red, x, lx, y, ly);
  if (marks.incidentSurface) DrawMark(views.reflectedSurface, Red, x, lx, y, ly);
  // The side walls share one view: z across, and y or x down.
  if (marks.wallX0) DrawMark(views.walls, Red, z, l, y, ly);
  if (marks.wallXL) DrawMark(views.walls, Blue, z, l, y, ly);
  if (marks.wallY0) DrawMark(views.walls, Green, z, l, x, lx);
  if (marks.wallYL) DrawMark(views.walls, Black, z, l, x, lx);
}

void DrawExitMarks(PatternViews views, const Cavity& cavity, std::span<const PathExit> exits) {
  for (const PathExit& exit : exits) {
    WallMarks face;
    switch (exit.face) {
      case Face::Output:
        face.outputSurface = true;
        break;
      case Face::Incident:
        face.incidentSurface = true;
        break;
      case Face::X0:
        face.wallX0 = true;
        break;
      case Face::XL:
        face.wallXL = true;
        break;
      case Face::Y0:
        face.wallY0 = true;
        break;
      case Face::YL:
        face.wallYL = true;
        break;
      case Face::None:
        continue;
    }
    DrawWallMarks(views, exit.point, cavity, face);
  }
}

void DrawEntryMark(PictureView& reflectedSurface, const Vec3& entry, const Cavity& cavity) {
  const QSize size = reflectedSurface.PictureSize();
  const std::int32_t x = MarkPixel(size.width(), entry.x, cavity.lx);
  const std::int32_t y = MarkPixel(size.height(), entry.y, cavity.ly);
  const QImage& picture = reflectedSurface.Picture();
  if (!picture.isNull() && picture.valid(x, y) && picture.pixel(x, y) != White) return;
  reflectedSurface.SetPenColor(EntryMarkColour);
  reflectedSurface.SetBrushColor(EntryMarkColour);
  reflectedSurface.Ellipse({x, y}, {x + 1, y + 1});
}

void DrawScatterers(PictureView& trace, const TraceScales& scales, const SimulationState& state) {
  const QSize size = trace.PictureSize();
  trace.Whiten({0, 0}, {size.width(), size.height()});
  trace.SetPenColor(Red);
  trace.SetBrushColor(Red);
  const std::int32_t count = StoredScattererCount(state);  // never more centres than are stored
  // The radius is scaled along z for both axes.
  ClearFloatingPointFaults();
  const double radius = scales.ScaleZ * state.ScattererRadius;
  CheckFloatingPoint(radius);
  if (count > 0 && !(radius < PixelRangeEnd)) {
    // Too wide for the picture's coordinates, and then a sphere centred in
    // the cavity covers the whole picture: one red fill draws what every
    // sphere would.
    if (CoversPicture(size, scales.ScaleZ * state.ScatZ[0], scales.ScaleX * state.ScatX[0], radius)) {
      trace.Ellipse({-size.width(), -size.height()}, {2 * size.width(), 2 * size.height()});
      return;
    }
  }
  const std::int64_t r = ToPixel(radius);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t a = ProductPixel(scales.ScaleX, state.ScatX[i]);
    const std::int64_t b = ProductPixel(scales.ScaleZ, state.ScatZ[i]);
    trace.Ellipse({b - r, a - r}, {b + r, a + r});
  }
}

void ClearViews(PictureView& trace, PatternViews views) {
  for (PictureView* view : {&trace, &views.outputSurface, &views.reflectedSurface, &views.walls}) {
    const QSize size = view->PictureSize();
    view->Whiten({0, 0}, {size.width(), size.height()});
  }
}

}  // namespace photonsim
