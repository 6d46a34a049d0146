#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace photonsim::python {

namespace py = pybind11;

// The names of a function's arguments as its py::arg's give them, which
// have no default, and how many come before py::kw_only (all when none does).
struct ArgumentNames {
  std::vector<std::string> names;
  std::vector<bool> required;
  std::optional<std::size_t> positional;

  void Add(const py::arg_v& argument) {
    names.push_back(argument.name);
    required.push_back(false);
  }
  void Add(const py::arg& argument) {
    names.push_back(argument.name);
    required.push_back(true);
  }
  void Add(const py::kw_only&) { positional = names.size(); }
  void Add(const char*) {}  // the docstring
  std::size_t Positional() const { return positional.value_or(names.size()); }
};

// Why `function` cannot take the call's arguments: "run(): radius='abc':
// radius takes a number", "run() has no keyword lx: ..."; none when each
// argument alone is one it takes. `loads` tells whether the argument of
// each place takes a value. With the GIL.
std::optional<std::string> CallFault(const std::string& function, const ArgumentNames& arguments,
                      const std::vector<bool (*)(py::handle)>& loads, const py::args& args, const py::kwargs& kwargs);

template <typename Argument>
bool Loads(py::handle value) {
  py::detail::make_caster<Argument> caster;
  return caster.load(value, true);
}

// Defines `name` in `module` as module.def(name, function, extras...) does,
// with the same docstring and signature, but a call whose arguments pybind11
// cannot convert raises TypeError naming the argument at fault and what it
// takes, in place of pybind11's list of every argument's type.
template <typename Return, typename... Args, typename... Extras>
void DefineNamingFaults(py::module_& module, const char* name, Return (*function)(Args...), const Extras&... extras) {
  // Held as an object: a copy of a cpp_function would be taken for a function to wrap.
  const py::object typed = py::cpp_function(function, py::name(name), py::scope(module), extras...);
  ArgumentNames arguments;
  (arguments.Add(extras), ...);
  const std::vector<bool (*)(py::handle)> loads = {&Loads<Args>...};
  static_assert(sizeof...(Args) > 0, "a function of no arguments has none to name");
  const std::string doc = typed.attr("__doc__").template cast<std::string>();
  const std::string functionName = name;
  py::options options;
  options.disable_function_signatures();
  module.def(
      name,
      [typed, arguments, loads, functionName](const py::args& args, const py::kwargs& kwargs) -> py::object {
        try {
          return typed(*args, **kwargs);
        } catch (const py::error_already_set& error) {
          const bool unconverted =
              error.matches(PyExc_TypeError) &&
              std::string(error.what()).find(functionName + "(): incompatible function arguments") != std::string::npos;
          if (!unconverted) throw;
          const std::optional<std::string> fault = CallFault(functionName, arguments, loads, args, kwargs);
          if (!fault) throw;
          throw py::type_error(*fault);
        }
      },
      doc.c_str());
}

}  // namespace photonsim::python
