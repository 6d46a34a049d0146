#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

#include "python/column.h"
#include "python/result.h"
#include "simulation/path/path_tracer.h"

namespace photonsim::python {

namespace py = pybind11;

// The walls in the order of the `walls` columns and of the batch runner's CSV.
inline constexpr const char* WallNames[] = {"output", "incident", "x0", "xL", "y0", "yL"};

// One row a path, in the order written. Write stores a record in plain
// memory and calls no Python, so it runs without the GIL; the arrays take
// that memory over without a copy.
class PathArrays {
 public:
  // Room for `rows` paths up front: a run of known length never grows a column.
  explicit PathArrays(std::int64_t rows);

  void Write(const PathRecord& record);
  // The fields path, length, scatterings, end, direction, walls, bin,
  // trapped, and the shares transmitted, reflected, lost, cut_off and absorbed. Either
  // hands the rows over, once, with the GIL.
  void AddTo(Result& result);
  // Row `row` alone: numbers and short arrays, the fields of one path.
  void AddRowTo(Result& result, std::int64_t row);

 private:
  template <typename Add>
  void TakeEach(const Add& add);

  Column<std::int64_t> path_;
  Column<double> length_;
  Column<std::int32_t> scatterings_;
  Column<double, 3> end_;
  Column<double, 3> direction_;
  Column<bool, 6> walls_;
  Column<std::int32_t> bin_;
  Column<bool> trapped_;
  Column<double> transmitted_;
  Column<double> reflected_;
  Column<double> lost_;
  Column<double> cutOff_;
  Column<double> absorbed_;
};

}  // namespace photonsim::python
