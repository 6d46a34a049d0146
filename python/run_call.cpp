#include "python/run_call.h"

#include <pybind11/stl.h>

namespace photonsim::python {
namespace {

constexpr const char* Program = "photonsim (Python module)";

py::tuple TupleOf(const Triple& t) { return py::make_tuple(t[0], t[1], t[2]); }

// Each keyword's value as Python holds it, so that its repr is the caller's text.
py::dict KeywordValues(const RunCall& call) {
  const MediumArguments& medium = call.medium;
  const PathArguments& paths = call.paths;
  py::dict values;
  values["scatterers"] = medium.scatterers;
  values["radius"] = medium.radius;
  values["cavity"] = TupleOf(medium.cavity);
  values["direction"] = TupleOf(medium.direction);
  values["generator"] = medium.generator;
  values["seed"] = py::cast(medium.seed);
  values["wall_reflection"] = medium.wallReflection;
  values["output_reflection"] = medium.outputReflection;
  values["threads"] = py::cast(paths.threads);
  values["search"] = paths.search;
  values["first_path"] = paths.first;
  values["max_scatterings"] = paths.maxScatterings;
  values["progress"] = call.progress;
  values["until"] = py::cast(paths.until);
  values["hdf5"] = call.hdf5 ? py::object(py::str(call.hdf5->string())) : py::object(py::none());
  return values;
}

std::string Repr(const py::handle& value) { return py::repr(value).cast<std::string>(); }

}  // namespace

std::string CallText(const RunCall& call) {
  const py::dict values = KeywordValues(call);
  std::string text = "photonsim.run(" + std::to_string(call.paths.count);
  const auto add = [&](const py::arg_v& keyword) {
    const std::string value = Repr(values[keyword.name]);
    // Compared as text, so that -0.0 is not taken for the default 0.0.
    if (value != Repr(keyword.value)) text += ", " + std::string(keyword.name) + "=" + value;
  };
  std::apply([&](const auto&... keywords) { (add(keywords), ...); }, std::tuple_cat(MediumKeywords(), RunKeywords()));
  return text + ")";
}

std::vector<Attribute> RunDescription(const RunCall& call, const RunSetUp& setUp) {
  return photonsim::RunDescription(Program, CallText(call), setUp.parameters, setUp.options);
}

}  // namespace photonsim::python
