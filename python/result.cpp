/*
 * Serves a Result's fields to Python. Item and Attribute look a name up in the dict and raise
 * KeyError or AttributeError when it is missing. Repr prints the fields, and DefineResult binds
 * all of these as the special methods of photonsim.Result.
 */
#include "python/result.h"

namespace photonsim::python {

py::object Result::Item(const std::string& name) const {
  if (!fields_.contains(name)) throw py::key_error(name);
  return fields_[name.c_str()];
}

py::object Result::Attribute(const std::string& name) const {
  // AttributeError rather than KeyError lets hasattr and getattr with a default work, because
  // Python calls __getattr__ only after normal lookup fails.
  if (!fields_.contains(name)) throw py::attribute_error("photonsim.Result has no field '" + name + "'");
  return fields_[name.c_str()];
}

// Arrays by their shape, so that a run of a million paths prints in a line.
std::string Result::Repr() const {
  std::string text = "photonsim.Result(";
  const char* separator = "";
  // A py::dict keeps insertion order, so the repr lists the fields as they were set.
  for (const auto& [name, value] : fields_) {
    text += separator + py::str(name).cast<std::string>() + "=";
    separator = ", ";
    // A value whose shape has length 0, such as a NumPy scalar, or one with no shape at all, is
    // shown by its repr.
    if (py::hasattr(value, "shape") && py::len(value.attr("shape")) > 0) {
      text += "<array " + py::str(value.attr("shape")).cast<std::string>() + ">";
    } else {
      text += py::repr(value).cast<std::string>();
    }
  }
  return text + ")";
}

void DefineResult(py::module_& module) {
  py::class_<Result>(module, "Result",
                     "Named fields, read as attributes or by name: result.length or result[\"length\"]; "
                     "keys() lists them.")
      .def("__getattr__", &Result::Attribute, py::arg("name"))
      .def("__getitem__", &Result::Item, py::arg("name"))
      .def("__contains__", [](const Result& result, const std::string& name) { return result.Keys().contains(name); })
      .def("__dir__", &Result::Keys)
      .def("keys", &Result::Keys, "The names of the fields, in the order they were set.")
      .def("__repr__", &Result::Repr);
}

}  // namespace photonsim::python
