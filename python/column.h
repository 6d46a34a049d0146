#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace photonsim::python {

namespace py = pybind11;

// One column of a table that grows a row at a time, `Width` values a row:
// plain memory, written without the GIL, handed to NumPy without a copy.
// Booleans take a byte each, as NumPy keeps them (std::vector<bool> packs bits).
template <typename T, py::ssize_t Width = 1>
class Column {
 public:
  void Reserve(std::int64_t rows) { values_.reserve(static_cast<std::size_t>(rows * Width)); }

  template <typename... Values>
  void Append(Values... values) {
    static_assert(sizeof...(Values) == Width, "a row takes Width values");
    (values_.push_back(static_cast<Stored>(values)), ...);
  }

  // The rows as an array that owns their memory; the column is left empty. With the GIL.
  py::array Take() {
    values_.shrink_to_fit();  // a column grown by doubling keeps no spare room for the array's life
    auto owned = std::make_unique<std::vector<Stored>>(std::move(values_));
    values_ = {};
    const auto rows = static_cast<py::ssize_t>(owned->size()) / Width;
    const std::vector<py::ssize_t> shape = Width == 1 ? std::vector{rows} : std::vector{rows, Width};
    const Stored* data = owned->data();
    const py::capsule owner(owned.get(), [](void* vector) { delete static_cast<std::vector<Stored>*>(vector); });
    owned.release();
    return py::array(py::dtype::of<T>(), shape, data, owner);
  }

 private:
  using Stored = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
  static_assert(sizeof(Stored) == sizeof(T));
  std::vector<Stored> values_;
};

}  // namespace photonsim::python
