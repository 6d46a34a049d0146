/*
 * Gathers the results of a run's paths into one column per field and hands the columns to a Result
 * as arrays named for Python. The constructor reserves every column. Write appends one record to
 * all thirteen columns in step, so a row index means the same path in each. TakeEach pairs each
 * column's Take with its Python name, and AddTo and AddRowTo differ only in what they do with that
 * pair.
 */
#include "python/path_arrays.h"

#include <tuple>

#include "simulation/run/run_summary.h"

namespace photonsim::python {

PathArrays::PathArrays(std::int64_t rows) {
  path_.Reserve(rows);
  length_.Reserve(rows);
  scatterings_.Reserve(rows);
  end_.Reserve(rows);
  direction_.Reserve(rows);
  walls_.Reserve(rows);
  bin_.Reserve(rows);
  trapped_.Reserve(rows);
  transmitted_.Reserve(rows);
  reflected_.Reserve(rows);
  lost_.Reserve(rows);
  cutOff_.Reserve(rows);
  absorbed_.Reserve(rows);
}

void PathArrays::Write(const PathRecord& record) {
  path_.Append(record.path);
  length_.Append(record.length);
  scatterings_.Append(record.scatterings);
  end_.Append(record.end.x, record.end.y, record.end.z);
  direction_.Append(record.direction.x, record.direction.y, record.direction.z);
  // MarkedWalls yields a tuple, and std::apply spreads its elements as the six flags of one walls
  // row, in WallNames order.
  std::apply([this](auto... walls) { walls_.Append(walls...); }, MarkedWalls(record.marks));
  bin_.Append(record.histogramBin);
  // The record carries an outcome rather than a flag, so the trapped column is derived from it
  // here.
  trapped_.Append(record.outcome == PathOutcome::Trapped);
  transmitted_.Append(record.transmitted);
  reflected_.Append(record.reflected);
  lost_.Append(record.lost);
  cutOff_.Append(record.cutOff);
  absorbed_.Append(record.absorbed);
}

template <typename Add>
void PathArrays::TakeEach(const Add& add) {
  add("path", path_.Take());
  add("length", length_.Take());
  add("scatterings", scatterings_.Take());
  add("end", end_.Take());
  add("direction", direction_.Take());
  add("walls", walls_.Take());
  add("bin", bin_.Take());
  add("trapped", trapped_.Take());
  add("transmitted", transmitted_.Take());
  add("reflected", reflected_.Take());
  add("lost", lost_.Take());
  add("cut_off", cutOff_.Take());
  add("absorbed", absorbed_.Take());
}

void PathArrays::AddTo(Result& result) {
  TakeEach([&result](const char* name, py::array array) { result.Set(name, std::move(array)); });
}

void PathArrays::AddRowTo(Result& result, std::int64_t row) {
  // Each taken array is indexed as NumPy indexes it: a scalar from a one-column field, a row of 3
  // or 6 from end, direction or walls, with a negative row counting from the end.
  TakeEach([&result, row](const char* name, const py::array& array) { result.Set(name, array[py::int_(row)]); });
}

}  // namespace photonsim::python
