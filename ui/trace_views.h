#pragma once

#include <QRgb>
#include <cstdint>
#include <span>

#include "simulation/path/photon_step.h"
#include "simulation/state/simulation_state.h"
#include "ui/picture_view.h"

namespace photonsim {

inline constexpr QRgb Red = qRgb(255, 0, 0);
inline constexpr QRgb Blue = qRgb(0, 0, 255);
inline constexpr QRgb Green = qRgb(0, 128, 0);
inline constexpr QRgb Black = qRgb(0, 0, 0);
inline constexpr QRgb White = qRgb(255, 255, 255);

// Each wall mark is a dot this many pixels across.
inline constexpr int MarkDotSize = 3;
// A photon's entry is one pixel of this grey, fainter than any mark of a path's end.
inline constexpr QRgb EntryMarkColour = qRgb(160, 160, 160);

// Pixels per length unit on the trace view: x runs down, z to the right.
struct TraceScales {
  double ScaleX = 0.0;
  double ScaleZ = 0.0;
};

// The three pictures of where paths ended.
struct PatternViews {
  PictureView& outputSurface;
  PictureView& reflectedSurface;
  PictureView& walls;
};

// Truncation toward zero; a value outside the 32-bit range fails with
// "Invalid floating point operation".
std::int32_t ToPixel(double value);

// The scales for the current cavity; ScaleX is stored before ScaleZ is computed.
void SetTraceScales(TraceScales& scales, const PictureView& trace, const SimulationState& state);

void SetTraceStart(PictureView& trace, const TraceScales& scales, const SimulationState& state);
void DrawStepSegment(PictureView& trace, const TraceScales& scales, const SimulationState& state, StepKind kind);
void DrawWallMarks(PatternViews views, const Vec3& end, const Cavity& cavity, const WallMarks& marks);
void DrawWallMarks(PatternViews views, const SimulationState& state, const WallMarks& marks);
// Each exit's point on the picture of its face, as a path's end there is marked.
void DrawExitMarks(PatternViews views, const Cavity& cavity, std::span<const PathExit> exits);
// The entry point on the incident surface's picture, mapped as its marks
// are; it leaves a mark of a path's end there as it is.
void DrawEntryMark(PictureView& reflectedSurface, const Vec3& entry, const Cavity& cavity);
void DrawScatterers(PictureView& trace, const TraceScales& scales, const SimulationState& state);
void ClearViews(PictureView& trace, PatternViews views);

}  // namespace photonsim
