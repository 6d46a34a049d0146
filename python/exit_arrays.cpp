#include "python/exit_arrays.h"

#include <pybind11/numpy.h>

namespace photonsim::python {
namespace {

template <typename T>
py::array_t<T> ArrayOf(const std::vector<T>& values, py::ssize_t columns = 0) {
  if (columns == 0) return py::array_t<T>(static_cast<py::ssize_t>(values.size()), values.data());
  return py::array_t<T>({static_cast<py::ssize_t>(values.size()) / columns, columns}, values.data());
}

void Append(std::vector<double>& rows, const Vec3& v) { rows.insert(rows.end(), {v.x, v.y, v.z}); }

}  // namespace

ExitArrays::ExitArrays(std::int64_t paths) {
  const auto rows = static_cast<std::size_t>(paths);
  path_.reserve(rows);
  face_.reserve(rows);
  point_.reserve(3 * rows);
  direction_.reserve(3 * rows);
  length_.reserve(rows);
  share_.reserve(rows);
}

void ExitArrays::Write(const PathRecord& record) {
  for (const PathExit& exit : record.exits) {
    path_.push_back(record.path);
    face_.push_back(static_cast<std::int32_t>(exit.face));
    Append(point_, exit.point);
    Append(direction_, exit.direction);
    length_.push_back(exit.length);
    share_.push_back(exit.share);
  }
}

void ExitArrays::AddTo(Result& result) const {
  result.Set("exit_path", ArrayOf(path_));
  result.Set("exit_face", ArrayOf(face_));
  result.Set("exit_point", ArrayOf(point_, 3));
  result.Set("exit_direction", ArrayOf(direction_, 3));
  result.Set("exit_length", ArrayOf(length_));
  result.Set("exit_share", ArrayOf(share_));
}

}  // namespace photonsim::python
