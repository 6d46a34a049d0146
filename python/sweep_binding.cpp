#include "python/sweep_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "python/config_file.h"
#include "python/named_faults.h"
#include "python/run_binding.h"
#include "python/run_call.h"
#include "simulation/config/parameter_file.h"
#include "simulation/config/parameter_list.h"
#include "simulation/config/sweep.h"
#include "simulation/files/sweep_table.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim::python {
namespace {

// sweep(values=...): the runners' text, "25:800:6:log" or "50,100,200", or the numbers.
using SweepValues = std::variant<std::string, std::vector<double>>;

constexpr const char* Prefix = "sweep: ";
constexpr const char* HeldQuantity = "density";

// The sweep's values as the engine parses the runners' --sweep NAME=VALUES;
// numbers go as a list of their shortest texts, which read back to the same bits.
Sweep ParsedSweep(const std::string& name, const SweepValues& values) {
  std::string text;
  if (const auto* numbers = std::get_if<std::vector<double>>(&values)) {
    for (const double number : *numbers) text += (text.empty() ? "" : ",") + FormatShortest(number);
  } else {
    text = std::get<std::string>(values);
  }
  try {
    return ParseSweep(name + "=" + text);
  } catch (const SimulationError& error) {
    throw py::value_error(Prefix + std::string(error.what()));
  }
}

// A keyword of a single value cannot be both given and swept; a triple's swept element is None (GivenTriple).
void CheckNotGiven(const ParameterInfo& parameter, const GivenArguments& given) {
  const ParameterField field = *parameter.field;
  const bool clash = (field == ParameterField::Scatterers && given.scatterers) ||
                     (field == ParameterField::Radius && given.radius) ||
                     (field == ParameterField::WallReflection && given.wallReflection) ||
                     (field == ParameterField::OutputReflection && given.outputReflection);
  if (clash) {
    const std::string key(parameter.key);
    throw py::value_error("sweep('" + key + "', ...) and " + key + "= cannot both be given: the sweep gives " + key +
                          " its values");
  }
}

void CheckHold(const std::optional<std::string>& hold, const ParameterInfo& parameter) {
  if (!hold) return;
  const std::string held = "hold=" + py::repr(py::str(*hold)).cast<std::string>() + ": ";
  if (*hold != HeldQuantity) {
    throw py::value_error(held + "'" + *hold + "' is not " + HeldQuantity + ", the one quantity a sweep holds");
  }
  if (ChangesVolume(parameter)) return;
  std::string sizes;
  for (const ParameterInfo& size : ParameterList()) {
    if (ChangesVolume(size)) sizes += (sizes.empty() ? "" : ", ") + std::string(size.key);
  }
  throw py::value_error(held + "sweeping " + std::string(parameter.key) +
                        " leaves no density to hold: only a sweep of a box size (" + sizes + ") changes the volume");
}

// The place of a direction component in direction=(xd, yd, zd).
std::size_t DirectionElement(const ParameterInfo& component) {
  return component.key == "xd" ? 0 : component.key == "yd" ? 1 : 2;
}

// cavity= or direction= of a sweep: the swept element None, for the sweep gives it.
using OpenTriple = std::array<std::optional<double>, 3>;

std::string OpenTripleText(const OpenTriple& triple) {
  std::string text;
  for (const std::optional<double>& element : triple) {
    text += (text.empty() ? "(" : ", ") + (element ? FormatShortest(*element) : std::string("None"));
  }
  return text + ")";
}

// The place the swept parameter has in the keyword `triple` names, or none.
std::optional<std::size_t> SweptPlace(const ParameterInfo& swept, std::string_view triple) {
  const std::array<std::string_view, 3> keys =
      triple == "cavity" ? std::array<std::string_view, 3>{"lx", "ly", "l"} : std::array<std::string_view, 3>{"xd", "yd", "zd"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == swept.key) return i;
  }
  return std::nullopt;
}

// The triple as given, its swept element NaN until the file or the default
// fills it. As the runners refuse --l with --sweep l, a number in the swept
// place is refused, and None anywhere else.
std::optional<Triple> GivenTriple(const std::optional<OpenTriple>& triple, std::string_view keyword,
                                  const ParameterInfo& swept) {
  if (!triple) return std::nullopt;
  const std::optional<std::size_t> place = SweptPlace(swept, keyword);
  const std::string given = std::string(keyword) + "=" + OpenTripleText(*triple);
  Triple closed{};
  for (std::size_t i = 0; i < closed.size(); ++i) {
    const std::optional<double>& element = (*triple)[i];
    if (i == place && element) {
      OpenTriple open = *triple;
      open[i].reset();
      const std::string key(swept.key);
      throw py::value_error("sweep('" + key + "', ...) and " + given + " cannot both be given: the sweep gives " + key +
                            " its values; leave its place None: " + std::string(keyword) + "=" + OpenTripleText(open));
    }
    if (i != place && !element) {
      throw py::value_error(given + ": only the swept element of " + std::string(keyword) + " may be None");
    }
    closed[i] = element.value_or(std::numeric_limits<double>::quiet_NaN());
  }
  return closed;
}

// The swept element of a triple given with it None: the file's value, or the default.
void FillSweptPlace(std::optional<Triple>& triple, const std::optional<Triple>& file, const Triple& defaults,
                    std::string_view keyword, const ParameterInfo& swept) {
  const std::optional<std::size_t> place = SweptPlace(swept, keyword);
  if (!triple || !place) return;
  (*triple)[*place] = (file ? *file : defaults)[*place];
}

// `given` with the parameter's keyword at `value`; a triple's other elements
// as `given` has them, or their defaults. `value` is in the parameter's range.
GivenArguments WithValue(GivenArguments given, const ParameterInfo& parameter, double value) {
  const MediumArguments medium = MediumOf(given);
  switch (*parameter.field) {
    case ParameterField::Scatterers:
      given.scatterers = static_cast<std::int64_t>(value);
      break;
    case ParameterField::Radius:
      given.radius = value;
      break;
    case ParameterField::Lx:
      given.cavity = Triple{value, medium.cavity[1], medium.cavity[2]};
      break;
    case ParameterField::Ly:
      given.cavity = Triple{medium.cavity[0], value, medium.cavity[2]};
      break;
    case ParameterField::L:
      given.cavity = Triple{medium.cavity[0], medium.cavity[1], value};
      break;
    case ParameterField::Direction:
      given.direction = medium.direction;
      (*given.direction)[DirectionElement(parameter)] = value;
      break;
    case ParameterField::WallReflection:
      given.wallReflection = value;
      break;
    case ParameterField::OutputReflection:
      given.outputReflection = value;
      break;
  }
  return given;
}

// One point: its value, "l = 200", and the run call that traces it.
struct SweepPointCall {
  double value;
  std::string name;
  RunCall call;
  RunSetUp setUp;
};

// The point's call read as run() reads it, a refusal named by the point.
RunSetUp PointSetUp(const RunCall& call, const std::string& point) {
  try {
    return ReadCall(call);
  } catch (const py::value_error& error) {
    throw py::value_error(Prefix + point + ": " + error.what());
  }
}

// Every point, checked before any path is traced as the batch runner checks
// them; with the density held, its count of spheres N V_point / V.
std::vector<SweepPointCall> PointCalls(const Sweep& sweep, const RunCall& base, bool holdDensity) {
  // A generator of no known name is refused with the rest of the call below.
  const ScattererCap cap = ScattererCapOf(GeneratorNamed(MediumOf(base.given).generator).value_or(Generator::Lcg));
  for (const std::string& text : sweep.texts) {
    if (const std::optional<std::string> fault = FaultOfText(*sweep.parameter, text, cap)) {
      throw py::value_error(Prefix + std::string(sweep.parameter->key) + " = " + text + ": " + *fault);
    }
  }
  // As the runners do: held density starts from the box as given, else the
  // first point stands in for the swept value as given, which is never run.
  RunCall checked = base;
  if (!holdDensity) checked.given = WithValue(base.given, *sweep.parameter, sweep.values.front());
  const RunSetUp given = ReadCall(checked);
  const ParameterInfo& scatterers = *FindParameter("scatterers");
  std::vector<SweepPointCall> points;
  for (std::size_t i = 0; i < sweep.values.size(); ++i) {
    const std::string point = std::string(sweep.parameter->key) + " = " + sweep.texts[i];
    RunCall call = base;
    call.given = WithValue(base.given, *sweep.parameter, sweep.values[i]);
    if (holdDensity) {
      const double count = DensityHeldCount(given.parameters, PointSetUp(call, point).parameters);
      const std::string countText = SweepValueText(scatterers, count);
      if (const std::optional<std::string> fault = FaultOfText(scatterers, countText, cap)) {
        throw py::value_error(Prefix + point + ": hold='density' gives " + countText + " spheres: " + *fault);
      }
      call.given.scatterers = static_cast<std::int64_t>(count);
    }
    RunSetUp setUp = PointSetUp(call, point);
    points.push_back({sweep.values[i], point, std::move(call), std::move(setUp)});
  }
  return points;
}

// The table, an array a column: int64 for a count, float64 (NaN where not defined) for the rest.
void AddTableTo(Result& result, const std::vector<std::vector<SweepCell>>& rows) {
  const std::span<const std::string_view> names = SweepTableColumns();
  for (std::size_t column = 0; column < names.size(); ++column) {
    std::vector<std::int64_t> counts;
    std::vector<double> figures;
    for (const std::vector<SweepCell>& row : rows) {
      if (const auto* count = std::get_if<std::int64_t>(&row[column])) {
        counts.push_back(*count);
      } else {
        figures.push_back(std::get<double>(row[column]));
      }
    }
    const std::string name(names[column]);
    if (counts.empty()) {
      result.Set(name.c_str(), py::array_t<double>(static_cast<py::ssize_t>(figures.size()), figures.data()));
    } else {
      result.Set(name.c_str(), py::array_t<std::int64_t>(static_cast<py::ssize_t>(counts.size()), counts.data()));
    }
  }
}

std::string PointLabel(std::size_t point, std::size_t points, const std::string& name) {
  return "point " + std::to_string(point + 1) + " of " + std::to_string(points) + ", " + name;
}

Result RunSweep(const std::string& name, const SweepValues& values, const std::optional<std::string>& hold,
                bool keepPoints, std::optional<std::int64_t> paths, const std::optional<std::filesystem::path>& config,
                std::optional<std::int64_t> scatterers, std::optional<double> radius,
                const std::optional<OpenTriple>& cavity, const std::optional<OpenTriple>& direction,
                const std::optional<std::string>& generator, std::optional<std::uint64_t> seed,
                std::optional<double> wallReflection, std::optional<double> outputReflection,
                const std::optional<std::string>& source, const std::optional<Entry>& entry,
                std::optional<double> beamRadius, std::optional<double> absorption,
                std::optional<double> sphereReflectivity, std::optional<int> threads, const std::string& search, std::optional<std::int64_t> firstPath,
                std::optional<std::int64_t> maxScatterings, bool progress, const UntilArgument& until) {
  const Sweep sweep = ParsedSweep(name, values);
  const ParameterInfo& swept = *sweep.parameter;
  GivenArguments given{scatterers,
                       radius,
                       GivenTriple(cavity, "cavity", swept),
                       GivenTriple(direction, "direction", swept),
                       generator,
                       seed,
                       wallReflection,
                       outputReflection,
                       source,
                       entry,
                       beamRadius,
                       absorption,
                       sphereReflectivity,
                       paths,
                       firstPath,
                       maxScatterings,
                       until};
  CheckNotGiven(swept, given);
  CheckHold(hold, swept);
  // The file is read once, checked with the first point's value; each point
  // is then the call with every value it gives.
  const GivenArguments file =
      config ? ReadConfig(*config, given, ParameterSetting{&swept, sweep.texts.front(), 0}) : GivenArguments{};
  const MediumArguments defaults;
  FillSweptPlace(given.cavity, file.cavity, defaults.cavity, "cavity", swept);
  FillSweptPlace(given.direction, file.direction, defaults.direction, "direction", swept);
  const RunCall base{Over(given, file), std::nullopt, threads, search, progress, std::nullopt};
  if (!base.given.paths) throw py::type_error("sweep() needs paths, or a config that gives them");
  const std::vector<SweepPointCall> points = PointCalls(sweep, base, hold.has_value());

  std::vector<std::vector<SweepCell>> rows;
  py::list pointResults;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SweepPointCall& point = points[i];
    TracedRun traced = TraceRun(point.call, point.setUp, PointLabel(i, points.size(), point.name));
    rows.push_back(SweepTableRow(point.value, point.setUp.parameters, traced.summary));
    if (keepPoints) pointResults.append(py::cast(std::move(traced.result)));
  }
  Result table;
  AddTableTo(table, rows);
  if (keepPoints) table.Set("points", py::tuple(pointResults));
  return table;
}

std::string ColumnNames() {
  std::string names;
  for (const std::string_view column : SweepTableColumns()) names += (names.empty() ? "" : ", ") + std::string(column);
  return names;
}

std::string SweepHelp() {
  return R"(Runs one whole run() a value of one parameter and returns the sweep's table.

Each point is exactly photonsim.run(...) with every argument as given and
the parameter at the point's value, as photonsim-batch --sweep NAME=VALUES
runs it, the same bits.

Arguments:
    name: the parameter, one of
        )" + SweepableNames() + R"(;
        lx, ly and l are the elements of cavity, xd, yd and zd those of
        direction, the swept one None: sweeping l with
        cavity=(200, 200, None) varies the third, from the config's value or
        the default as the base of hold.
    values: a sequence of numbers, or a text in the runners' syntax: a list
        "50,100,200", a range "FROM:TO:COUNT" spaced evenly or
        "FROM:TO:COUNT:log" spaced geometrically, its ends exactly FROM and
        TO, an integer parameter's values rounded to whole numbers; at most
        )" + std::to_string(MostSweepPoints) +
         R"( values.
    hold: None, or "density" with a sweep of lx, ly or l: each point has
        N V_point / V spheres, rounded to the nearest whole sphere, so that
        n = N / (Lx Ly L) stays what the arguments give.
    points: also return each point's photonsim.Result, as run() returns it.
    paths, config, and the rest: as run() takes them (but hdf5); progress
        shows the point beside its paths: 'point 2 of 6, l = 50'.

Returns a photonsim.Result, an array a point of each column of the batch
runner's --sweep-table:
    )" + ColumnNames() + R"(.
scatterers and paths int64, the rest float64, NaN for a figure not defined (the dilute mean free
path 1 / (n pi R^2) with n or R 0, a mean or error run() gives as NaN). With
points=True, also points: a tuple of each point's Result.

Raises ValueError, before any path is traced, for a name no sweep can vary,
values it cannot read or none, a value the parameter refuses ("sweep: l =
-5: a cavity size must be finite and greater than 0"), hold with a name
that leaves the volume alone, and the swept keyword given as well
(scatterers=, radius=, wall_reflection=, output_reflection=); otherwise as
run() raises. Ctrl-C stops the sweep as it stops run(), with
KeyboardInterrupt.)";
}

}  // namespace

void DefineSweep(py::module_& module) {
  static const std::string help = SweepHelp();
  std::apply(
      [&](auto... keywords) {
        DefineNamingFaults(module, "sweep", &RunSweep, help.c_str(), py::arg("name"), py::arg("values"), py::kw_only(),
                   py::arg("hold") = py::none(), py::arg("points") = false, py::arg("paths") = py::none(),
                   keywords...);
      },
      TracingKeywords());
}

}  // namespace photonsim::python
