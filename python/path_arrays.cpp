#include "python/path_arrays.h"

namespace photonsim::python {
namespace {

constexpr py::ssize_t WallColumns = 6;

template <typename T>
py::array_t<T> Rows(std::int64_t count, py::ssize_t columns = 0) {
  const auto rows = static_cast<py::ssize_t>(count);
  return columns == 0 ? py::array_t<T>(rows) : py::array_t<T>({rows, columns});
}

void WriteVec3(double* row, const Vec3& v) {
  row[0] = v.x;
  row[1] = v.y;
  row[2] = v.z;
}

}  // namespace

PathArrays::PathArrays(std::int64_t first, std::int64_t count)
    : first_(first),
      path_(Rows<std::int64_t>(count)),
      length_(Rows<double>(count)),
      scatterings_(Rows<std::int32_t>(count)),
      end_(Rows<double>(count, 3)),
      direction_(Rows<double>(count, 3)),
      walls_(Rows<bool>(count, WallColumns)),
      bin_(Rows<std::int32_t>(count)),
      trapped_(Rows<bool>(count)),
      transmitted_(Rows<double>(count)),
      reflected_(Rows<double>(count)),
      lost_(Rows<double>(count)),
      cutOff_(Rows<double>(count)),
      pathData_(path_.mutable_data()),
      lengthData_(length_.mutable_data()),
      scatteringsData_(scatterings_.mutable_data()),
      endData_(end_.mutable_data()),
      directionData_(direction_.mutable_data()),
      wallsData_(walls_.mutable_data()),
      binData_(bin_.mutable_data()),
      trappedData_(trapped_.mutable_data()),
      transmittedData_(transmitted_.mutable_data()),
      reflectedData_(reflected_.mutable_data()),
      lostData_(lost_.mutable_data()),
      cutOffData_(cutOff_.mutable_data()) {}

void PathArrays::Write(const PathRecord& record) {
  const auto row = static_cast<std::size_t>(record.path - first_);
  pathData_[row] = record.path;
  lengthData_[row] = record.length;
  scatteringsData_[row] = record.scatterings;
  WriteVec3(endData_ + 3 * row, record.end);
  WriteVec3(directionData_ + 3 * row, record.direction);
  const WallMarks& m = record.marks;
  bool* walls = wallsData_ + WallColumns * row;
  walls[0] = m.outputSurface;
  walls[1] = m.incidentSurface;
  walls[2] = m.wallX0;
  walls[3] = m.wallXL;
  walls[4] = m.wallY0;
  walls[5] = m.wallYL;
  binData_[row] = record.histogramBin;
  trappedData_[row] = record.outcome == PathOutcome::Trapped;
  transmittedData_[row] = record.transmitted;
  reflectedData_[row] = record.reflected;
  lostData_[row] = record.lost;
  cutOffData_[row] = record.cutOff;
}

void PathArrays::AddTo(Result& result) const {
  result.Set("path", path_);
  result.Set("length", length_);
  result.Set("scatterings", scatterings_);
  result.Set("end", end_);
  result.Set("direction", direction_);
  result.Set("walls", walls_);
  result.Set("bin", bin_);
  result.Set("trapped", trapped_);
  result.Set("transmitted", transmitted_);
  result.Set("reflected", reflected_);
  result.Set("lost", lost_);
  result.Set("cut_off", cutOff_);
}

void PathArrays::AddRowTo(Result& result, std::int64_t row) const {
  const auto at = [row](const py::array& array) -> py::object { return array[py::int_(row)]; };
  result.Set("path", at(path_));
  result.Set("length", at(length_));
  result.Set("scatterings", at(scatterings_));
  result.Set("end", at(end_));
  result.Set("direction", at(direction_));
  result.Set("walls", at(walls_));
  result.Set("bin", at(bin_));
  result.Set("trapped", at(trapped_));
  result.Set("transmitted", at(transmitted_));
  result.Set("reflected", at(reflected_));
  result.Set("lost", at(lost_));
  result.Set("cut_off", at(cutOff_));
}

}  // namespace photonsim::python
