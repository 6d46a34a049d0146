/*
 * Turns the arguments of one run() call into its set-up and into the text that records the call.
 * ReadCall fills what the call left out from a config file, requires paths, checks the hdf5 name
 * and reads the rest into a RunSetUp. CallText rebuilds a photonsim.run(...) line from the
 * keywords whose values differ from their defaults. RunDescription stores that line with the
 * parameters and options.
 */
#include "python/run_call.h"

#include <pybind11/stl.h>

#include "python/config_file.h"

namespace photonsim::python {
namespace {

constexpr const char* Program = "photonsim (Python module)";

py::object TupleOf(const std::optional<Triple>& t) {
  // A tuple, so that its repr reads (1.0, 2.0, 3.0) as a caller would write it; None when not
  // given.
  return t ? py::object(py::make_tuple((*t)[0], (*t)[1], (*t)[2])) : py::object(py::none());
}

py::object PathText(const std::optional<std::filesystem::path>& path) {
  // A str, so that its repr reads 'out.h5' as the caller wrote it, not as a path object.
  return path ? py::object(py::str(path->string())) : py::object(py::none());
}

// Each keyword's value as Python holds it, so that its repr is the caller's text.
py::dict KeywordValues(const RunCall& call) {
  const GivenArguments& given = call.given;
  py::dict values;
  values["config"] = PathText(call.config);
  values["scatterers"] = py::cast(given.scatterers);
  values["radius"] = py::cast(given.radius);
  values["cavity"] = TupleOf(given.cavity);
  values["direction"] = TupleOf(given.direction);
  values["generator"] = py::cast(given.generator);
  values["seed"] = py::cast(given.seed);
  values["wall_reflection"] = py::cast(given.wallReflection);
  values["output_reflection"] = py::cast(given.outputReflection);
  values["source"] = py::cast(given.source);
  values["entry"] = EntryObject(given.entry);
  values["beam_radius"] = py::cast(given.beamRadius);
  values["absorption"] = py::cast(given.absorption);
  values["sphere_reflectivity"] = py::cast(given.sphereReflectivity);
  values["threads"] = py::cast(call.threads);
  values["search"] = call.search;
  values["first_path"] = py::cast(given.firstPath);
  values["max_scatterings"] = py::cast(given.maxScatterings);
  values["progress"] = call.progress;
  values["until"] = py::cast(given.until);
  values["hdf5"] = PathText(call.hdf5);
  return values;
}

std::string Repr(const py::handle& value) { return py::repr(value).cast<std::string>(); }

}  // namespace

RunSetUp ReadCall(const RunCall& call) {
  const GivenArguments given = call.config ? Over(call.given, ReadConfig(*call.config, call.given)) : call.given;
  // Checked after the config is merged, so paths given only by the file suffice.
  if (!given.paths) throw py::type_error("run() needs paths, or a config that gives them");
  if (call.hdf5) {
    // The name is checked before anything is traced, so a bad name fails at once with ValueError
    // "hdf5='NAME': why".
    if (const std::optional<std::string> fault = FaultOfRunFileName(call.hdf5->string())) {
      throw py::value_error("hdf5=" + Repr(py::str(call.hdf5->string())) + ": " + *fault);
    }
  }
  const PathArguments defaults;
  // first_path and max_scatterings that neither the call nor the config gave take the defaults of
  // PathArguments.
  return ReadArguments(MediumOf(given), {given.firstPath.value_or(defaults.first), *given.paths, call.threads,
                                         call.search, given.maxScatterings.value_or(defaults.maxScatterings),
                                         "first_path", given.until});
}

std::string CallText(const RunCall& call) {
  const py::dict values = KeywordValues(call);
  std::vector<std::string> arguments;
  // paths is positional in run(), so it comes first as a bare number, and is left out when not
  // given.
  if (call.given.paths) arguments.push_back(std::to_string(*call.given.paths));
  const auto add = [&](const py::arg_v& keyword) {
    const std::string value = Repr(values[keyword.name]);
    // A keyword is left out when its repr is its default's.
    if (value != Repr(keyword.value)) arguments.push_back(std::string(keyword.name) + "=" + value);
  };
  std::apply([&](const auto&... keywords) { (add(keywords), ...); }, RunKeywords());
  std::string text = "photonsim.run(";
  // For example ["50000", "threads=2"] gives photonsim.run(50000, threads=2).
  for (std::size_t i = 0; i < arguments.size(); ++i) text += (i == 0 ? "" : ", ") + arguments[i];
  return text + ")";
}

std::vector<Attribute> RunDescription(const RunCall& call, const RunSetUp& setUp) {
  return photonsim::RunDescription(Program, CallText(call), setUp.parameters, setUp.options);
}

}  // namespace photonsim::python
