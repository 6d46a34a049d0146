/*
 * Collects the exits of traced paths into columns, one row per exit, and hands each column to a
 * Result as a NumPy array. A path with several exits gives several rows that share its path
 * number, and a path with none gives no row. Take empties each column as it goes.
 */
#include "python/exit_arrays.h"

namespace photonsim::python {

ExitArrays::ExitArrays(std::int64_t paths) {
  path_.Reserve(paths);
  face_.Reserve(paths);
  point_.Reserve(paths);
  direction_.Reserve(paths);
  length_.Reserve(paths);
  share_.Reserve(paths);
  scatterings_.Reserve(paths);
  bin_.Reserve(paths);
}

void ExitArrays::Write(const PathRecord& record) {
  for (const PathExit& exit : record.exits) {
    path_.Append(record.path);
    face_.Append(static_cast<std::int32_t>(exit.face));
    point_.Append(exit.point.x, exit.point.y, exit.point.z);
    direction_.Append(exit.direction.x, exit.direction.y, exit.direction.z);
    length_.Append(exit.length);
    share_.Append(exit.share);
    scatterings_.Append(exit.scatterings);
    bin_.Append(exit.histogramBin);
  }
}

void ExitArrays::AddTo(Result& result) {
  result.Set("exit_path", path_.Take());
  result.Set("exit_face", face_.Take());
  result.Set("exit_point", point_.Take());
  result.Set("exit_direction", direction_.Take());
  result.Set("exit_length", length_.Take());
  result.Set("exit_share", share_.Take());
  result.Set("exit_scatterings", scatterings_.Take());
  result.Set("exit_bin", bin_.Take());
}

}  // namespace photonsim::python
