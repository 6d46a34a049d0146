#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

#include "python/result.h"
#include "simulation/path_tracer.h"

namespace photonsim::python {

namespace py = pybind11;

// The walls in the order of the `walls` columns and of the batch runner's CSV.
inline constexpr const char* WallNames[] = {"output", "incident", "x0", "xL", "y0", "yL"};

// One row a path for paths [first, first + count), allocated once as NumPy
// arrays. Write stores a record straight into the arrays' memory and calls
// no Python, so it runs without the GIL.
class PathArrays {
 public:
  PathArrays(std::int64_t first, std::int64_t count);  // with the GIL

  void Write(const PathRecord& record);
  // The fields path, length, scatterings, end, direction, walls, bin,
  // trapped, and the shares transmitted, reflected, lost and cut_off.
  void AddTo(Result& result) const;
  // Row `row` alone: numbers and short arrays, the fields of one path.
  void AddRowTo(Result& result, std::int64_t row) const;

 private:
  std::int64_t first_;
  py::array_t<std::int64_t> path_;
  py::array_t<double> length_;
  py::array_t<std::int32_t> scatterings_;
  py::array_t<double> end_;
  py::array_t<double> direction_;
  py::array_t<bool> walls_;
  py::array_t<std::int32_t> bin_;
  py::array_t<bool> trapped_;
  py::array_t<double> transmitted_;
  py::array_t<double> reflected_;
  py::array_t<double> lost_;
  py::array_t<double> cutOff_;
  // Their memory, taken while the GIL is held.
  std::int64_t* pathData_;
  double* lengthData_;
  std::int32_t* scatteringsData_;
  double* endData_;
  double* directionData_;
  bool* wallsData_;
  std::int32_t* binData_;
  bool* trappedData_;
  double* transmittedData_;
  double* reflectedData_;
  double* lostData_;
  double* cutOffData_;
};

}  // namespace photonsim::python
