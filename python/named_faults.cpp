/*
 * Builds the TypeError text for a call that pybind11 could not convert. CallFault checks the call
 * in a fixed order: too many positional arguments, then each positional value, then each keyword
 * (unknown, given twice, or not convertible), then a required argument left out. The first fault
 * found is returned. AllTakes supplies the wording for what each argument takes. AllGrouped points
 * a parameter file's key, such as lx, at the keyword that holds it.
 */
#include "python/named_faults.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace photonsim::python {
namespace {

struct Takes {
  std::string_view argument;
  std::string_view what;
};

// What each argument of the module's functions takes, in the words of their help.
constexpr Takes AllTakes[] = {
    {"paths", "an int, the number of paths"},
    {"path", "an int, the path's number"},
    {"first_path", "an int, the first path's number"},
    {"config", "a file name, a str or os.PathLike"},
    {"hdf5", "a file name, a str or os.PathLike"},
    {"scatterers", "an int"},
    {"radius", "a number"},
    {"cavity", "three numbers, (Lx, Ly, L)"},
    {"direction", "three numbers, (dx, dy, dz)"},
    {"generator", "a str: 'lcg', 'philox' or 'lazy'"},
    {"seed", "an int from 0 to 2**64 - 1"},
    {"wall_reflection", "a number"},
    {"output_reflection", "a number"},
    {"source", "a str: 'pencil', 'disc', 'gaussian' or 'lambertian'"},
    {"entry", "two numbers, (x, y), either None for the centre"},
    {"beam_radius", "a number"},
    {"absorption", "a number"},
    {"sphere_reflectivity", "a number"},
    {"threads", "an int, or None for all cores"},
    {"search", "a str: 'grid' or 'brute'"},
    {"max_scatterings", "an int"},
    {"progress", "a bool"},
    {"until", "a str 'MEAN:ERROR' or a list of them"},
    {"name", "a str, the name of the parameter to sweep"},
    {"values", "a list of numbers, or a str: '50,100,200' or 'FROM:TO:COUNT'"},
    {"hold", "None or 'density'"},
    {"points", "a bool"},
    {"result", "a photonsim.Result of run()"},
};

// The parameter files' keys that a keyword of three or two gives together.
struct Grouped {
  std::string_view key;
  std::string_view keyword;
  std::string_view words;
};

constexpr Grouped AllGrouped[] = {
    {"lx", "cavity", "the box's sizes are cavity=(Lx, Ly, L)"},
    {"ly", "cavity", "the box's sizes are cavity=(Lx, Ly, L)"},
    {"l", "cavity", "the box's sizes are cavity=(Lx, Ly, L)"},
    {"xd", "direction", "the direction is direction=(dx, dy, dz)"},
    {"yd", "direction", "the direction is direction=(dx, dy, dz)"},
    {"zd", "direction", "the direction is direction=(dx, dy, dz)"},
    {"entry_x", "entry", "the entry point is entry=(x, y)"},
    {"entry_y", "entry", "the entry point is entry=(x, y)"},
};

// An argument missing from AllTakes is described as taking 'another type'.
std::string WhatItTakes(const std::string& argument) {
  for (const Takes& takes : AllTakes) {
    if (takes.argument == argument) return std::string(takes.what);
  }
  return "another type";
}

std::string Repr(py::handle value) { return py::repr(value).cast<std::string>(); }

std::string NotTaken(const std::string& function, const std::string& argument, py::handle value) {
  return function + "(): " + argument + "=" + Repr(value) + ": " + argument + " takes " + WhatItTakes(argument);
}

// For run(lx=5), when run has cavity, the message is "run() has no keyword lx: the box's sizes are
// cavity=(Lx, Ly, L)". For a key that is not grouped, or a function without the grouped keyword,
// the message lists every argument name instead.
std::string UnknownKeyword(const std::string& function, const ArgumentNames& arguments, const std::string& keyword) {
  const auto has = [&arguments](std::string_view name) {
    return std::find(arguments.names.begin(), arguments.names.end(), name) != arguments.names.end();
  };
  const std::string start = function + "() has no keyword " + keyword;
  for (const Grouped& grouped : AllGrouped) {
    if (grouped.key == keyword && has(grouped.keyword)) return start + ": " + std::string(grouped.words);
  }
  std::string names;
  for (const std::string& name : arguments.names) names += (names.empty() ? "" : ", ") + name;
  return start + "; it takes " + names;
}

}  // namespace

std::optional<std::string> CallFault(const std::string& function, const ArgumentNames& arguments,
                                     const std::vector<bool (*)(py::handle)>& loads, const py::args& args,
                                     const py::kwargs& kwargs) {
  const std::size_t positional = arguments.Positional();
  // With names (paths, radius) and kw_only after paths, positional is 1. Three values given by
  // place then produce "f() takes 1 argument by place (paths) and the rest by keyword; 3 were
  // given by place".
  if (args.size() > positional) {
    std::string names;
    for (std::size_t i = 0; i < positional; ++i) names += (i == 0 ? "" : ", ") + arguments.names[i];
    return function + "() takes " + std::to_string(positional) + " argument" + (positional == 1 ? "" : "s") +
           " by place (" + names + ") and the rest by keyword; " + std::to_string(args.size()) + " were given by place";
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // loads and names follow the same parameter order, so index i picks the caster and the name of
    // the same argument.
    if (!loads[i](args[i])) return NotTaken(function, arguments.names[i], args[i]);
  }
  for (const auto& [key, value] : kwargs) {
    const std::string keyword = py::str(key).cast<std::string>();
    const auto named = std::find(arguments.names.begin(), arguments.names.end(), keyword);
    if (named == arguments.names.end()) return UnknownKeyword(function, arguments, keyword);
    const auto place = static_cast<std::size_t>(std::distance(arguments.names.begin(), named));
    // A place below args.size() was already filled by a positional value.
    if (place < args.size()) return function + "(): " + keyword + " given twice, by place and by keyword";
    if (!loads[place](value)) return NotTaken(function, keyword, value);
  }
  // Only arguments after the positional ones given can be missing, since each place below
  // args.size() was filled.
  for (std::size_t i = args.size(); i < arguments.names.size(); ++i) {
    if (arguments.required[i] && !kwargs.contains(arguments.names[i])) {
      return function + "() needs " + arguments.names[i];
    }
  }
  // Each argument converts on its own, so the caller raises pybind11's original error again.
  return std::nullopt;
}

}  // namespace photonsim::python
