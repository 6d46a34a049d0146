#include "python/run_call.h"

#include <pybind11/stl.h>

#ifndef PHOTONSIM_VERSION
#error "PHOTONSIM_VERSION names the program's version"
#endif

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
  const Parameters& parameters = setUp.parameters;
  const RunOptions& options = setUp.options;
  std::string until;
  for (const PrecisionTarget& target : options.until) until += (until.empty() ? "" : " ") + target.text;
  const Vec3& direction = parameters.direction;
  return {{"program", std::string(Program)},
          {"version", std::string(PHOTONSIM_VERSION)},
          {"command_line", CallText(call)},
          {"scatterers", std::int64_t{parameters.scatterers}},
          {"radius", parameters.radius},
          {"lx", parameters.cavity.lx},
          {"ly", parameters.cavity.ly},
          {"l", parameters.cavity.l},
          {"direction", std::vector<double>{direction.x, direction.y, direction.z}},
          {"wall_reflection", parameters.cavity.wallReflection},
          {"output_reflection", parameters.cavity.outputReflection},
          {"first_path", options.first},
          {"most_paths", options.count},
          {"max_scatterings", std::int64_t{options.maxScatterings}},
          {"search", std::string(options.search == SearchMethod::Grid ? "grid" : "brute")},
          {"generator", std::string(options.media.generator == Generator::Lcg ? "lcg" : "philox")},
          {"seed", options.media.seed},
          {"threads", std::int64_t{options.threads}},
          {"until", until},
          {"paths_between_precision_checks", PathsBetweenPrecisionChecks}};
}

}  // namespace photonsim::python
