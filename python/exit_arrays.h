#pragma once

#include <cstdint>

#include "python/column.h"
#include "python/result.h"
#include "simulation/path/path_tracer.h"

namespace photonsim::python {

// The faces in the order of the exit_face values: WALLS, then "none" for a
// step that reached no wall.
inline constexpr const char* FaceNames[] = {"output", "incident", "x0", "xL", "y0", "yL", "none"};

// Every exit of a run, in path order. Write keeps them in plain memory and
// calls no Python, so it runs without the GIL; AddTo hands it to the arrays.
class ExitArrays {
 public:
  // Room for `paths` paths of one exit each, as walls that reflect nothing
  // give: the run's one consuming thread then never copies a growing column.
  explicit ExitArrays(std::int64_t paths);
  void Write(const PathRecord& record);
  // exit_path, exit_face, exit_point, exit_direction, exit_length,
  // exit_share, exit_scatterings and exit_bin; once, with the GIL.
  void AddTo(Result& result);

 private:
  Column<std::int64_t> path_;
  Column<std::int32_t> face_;
  Column<double, 3> point_;
  Column<double, 3> direction_;
  Column<double> length_;
  Column<double> share_;
  Column<std::int32_t> scatterings_;  // reflections off spheres before the exit
  Column<std::int32_t> bin_;          // the engine's histogram bin of the exit, or NoBin
};

}  // namespace photonsim::python
