#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace photonsim::python {

namespace py = pybind11;

// Named fields, read as attributes or by name: result.length or
// result["length"]. Every function of the module returns its fields so.
class Result {
 public:
  void Set(const char* name, py::object value) { fields_[name] = std::move(value); }
  py::object Item(const std::string& name) const;       // KeyError when missing
  py::object Attribute(const std::string& name) const;  // AttributeError when missing
  py::list Keys() const { return py::list(fields_.attr("keys")()); }
  std::string Repr() const;

 private:
  py::dict fields_;
};

void DefineResult(py::module_& module);

}  // namespace photonsim::python
