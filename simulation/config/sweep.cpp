/*
 * Parses a sweep written as NAME=VALUES into the parameter it varies, its values as doubles and a
 * text for each value, and computes the even or geometric steps of a range. ParseSweep looks up
 * the name and refuses any parameter that cannot be swept. It then uses RangeOf when the values
 * contain a colon and ListOf otherwise; both read each number through ValueOf. Only the range path
 * rounds values for an Integer parameter, through RangeValueFor. SweepValueText then writes each
 * value back as text the parameter's option takes, and range ends far apart use a logarithmic or
 * weighted form so that no step overflows.
 */
#include "simulation/config/sweep.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "simulation/numbers/elementary.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// The optional fourth field of a range must equal this exactly; any other fourth field is refused.
constexpr std::string_view GeometricMark = "log";
// Doubles from here up in size are whole but pass every 64-bit integer.
constexpr double IntegerReach = 0x1p63;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The whole text must be consumed and the result must be finite. An empty text, a leading space or
// '+', "inf", "nan" and overflowing texts such as "1e400" all throw.
double NumberOf(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw SimulationError(Quoted(text) + " is not a number");
  }
  return value;
}

// A value of an Integer parameter written as an integer must be the value
// swept: past 2^53 a double would round it to a neighbour.
double ValueOf(std::string_view text, const ParameterInfo& parameter) {
  // The text is read twice: once as a double, which must succeed for any parameter, and once as
  // int64 to tell whether it was written as a whole number. "9007199254740993" (2^53 + 1) reads as
  // the double 9007199254740992, so the cast differs from the integer and an Integer parameter
  // refuses it.
  const double value = NumberOf(text);
  std::int64_t whole = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  const bool integer = error == std::errc() && end == text.data() + text.size();
  // The reach test comes first, so the cast only ever sees values int64 can hold. "1.5" or "1e3"
  // do not parse fully as integers, so for them `integer` is false and nothing is compared.
  const bool held = std::fabs(value) < IntegerReach && static_cast<std::int64_t>(value) == whole;
  // A Real parameter is never refused here, and neither is a text such as "2.5" or "1e3" for an
  // Integer one; the value is returned as read.
  if (parameter.type == ParameterType::Integer && integer && !held) {
    throw SimulationError(Quoted(text) + " is not held exactly: a sweep's values are doubles, whole only to 2^53");
  }
  return value;
}

// Empty fields are kept: "1,,2" gives three fields with an empty middle one, and "" gives one
// empty field. Each of these then fails as a number instead of being skipped.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// Uses the same strict reading as NumberOf, and only 1..MostSweepPoints is allowed, so "0", "-3",
// "2.0" and "10001" all throw.
std::int64_t CountOf(std::string_view text) {
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count < 1 || count > MostSweepPoints) {
    throw SimulationError(Quoted(text) + " is not a count of values from 1 to " + std::to_string(MostSweepPoints));
  }
  return count;
}

// FROM:TO:COUNT or FROM:TO:COUNT:log; whole numbers for an Integer parameter.
std::vector<double> RangeOf(std::string_view text, const ParameterInfo& parameter) {
  // The text is split at every colon, so "1:2:3:log:x" has five fields and is refused by the field
  // count.
  const std::vector<std::string_view> fields = Split(text, ':');
  if (fields.size() < 3 || fields.size() > 4 || (fields.size() == 4 && fields[3] != GeometricMark)) {
    throw SimulationError(Quoted(text) + " is not a range FROM:TO:COUNT or FROM:TO:COUNT:log");
  }
  // Both ends go through ValueOf, so an Integer parameter's whole-number end past 2^53 is refused
  // before any step is computed.
  const double from = ValueOf(fields[0], parameter), to = ValueOf(fields[1], parameter);
  const std::int64_t count = CountOf(fields[2]);
  const bool geometric = fields.size() == 4;
  // A 0 end or ends of opposite signs are refused: "-1:10:5:log" throws and "-1:-10:5:log" passes.
  // NaN cannot reach this test because NumberOf refuses it.
  if (geometric && !(from < 0 && to < 0) && !(from > 0 && to > 0)) {
    throw SimulationError(Quoted(text) + ": a geometric range needs FROM and TO of one sign, neither of them 0");
  }
  // Rounding happens after every step is computed from the unrounded ends, and duplicates are
  // kept. For an Integer parameter "1:10:4" gives 1, 4, 7, 10, while "1:2:4" gives 1, 1.33, 1.67,
  // 2, which round to 1, 1, 2, 2.
  std::vector<double> values = RangeValues(from, to, count, geometric);
  for (double& value : values) value = RangeValueFor(parameter, value);
  return values;
}

// Split always returns at least one item, so the size limit is checked before any item is parsed.
// Order and duplicates are kept as written, and no rounding happens here.
std::vector<double> ListOf(std::string_view text, const ParameterInfo& parameter) {
  const std::vector<std::string_view> items = Split(text, ',');
  if (static_cast<std::int64_t>(items.size()) > MostSweepPoints) {
    throw SimulationError("more than " + std::to_string(MostSweepPoints) + " values");
  }
  std::vector<double> values;
  for (const std::string_view item : items) values.push_back(ValueOf(item, parameter));
  return values;
}

}  // namespace

// Only Integer and Real parameters that have a field qualify; ParseSweep refuses every other
// parameter by name.
bool IsSweepable(const ParameterInfo& parameter) {
  return (parameter.type == ParameterType::Integer || parameter.type == ParameterType::Real) &&
         parameter.field.has_value();
}

// Built on each call by walking ParameterList and joining the keys with ", "; it is empty when no
// parameter qualifies.
std::string SweepableNames() {
  std::string names;
  for (const ParameterInfo& parameter : ParameterList()) {
    if (IsSweepable(parameter)) names += (names.empty() ? "" : ", ") + std::string(parameter.key);
  }
  return names;
}

Sweep ParseSweep(std::string_view text) {
  // The text is split at the first '=', so "a=b=c" names "a" with values "b=c", and "b=c" then
  // fails as a number.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) throw SimulationError(Quoted(text) + " is not NAME=VALUES");
  const std::string_view name = text.substr(0, equals), values = text.substr(equals + 1);
  Sweep sweep;
  // A null result from FindParameter is tested together with sweepability, so an unknown name and
  // an unsweepable one get the same message.
  sweep.parameter = FindParameter(name);
  if (!sweep.parameter || !IsSweepable(*sweep.parameter)) {
    throw SimulationError(Quoted(name) + " is not a parameter a sweep can vary: one of " + SweepableNames());
  }
  // Without this test Split would give one empty item, and the message would only say it is not a
  // number.
  if (values.empty()) throw SimulationError(Quoted(text) + " gives no values");
  // A colon anywhere selects the range form, so a list can never contain colons.
  sweep.values = values.find(':') != std::string_view::npos ? RangeOf(values, *sweep.parameter)
                                                             : ListOf(values, *sweep.parameter);
  // `texts` runs parallel to `values`, with one entry for each value in the same order.
  for (const double value : sweep.values) sweep.texts.push_back(SweepValueText(*sweep.parameter, value));
  return sweep;
}

namespace {

// Ends so far apart that to / from, or step × (to - from), would overflow
// (and raise the fault flag) take a form that cannot: in logarithms, or as
// a weighted sum. Every value lies between the ends, so both are finite.
constexpr double FarestLogRatio = 700;  // e^700 is about 1e304
constexpr double LargestLinearEnds = std::numeric_limits<double>::max() / 20000;  // steps are at most 10000

// When the ends' logarithms differ by less than 700, to / from stays below about e^700 and the
// direct power is used. Otherwise the logarithms are interpolated and copysign restores from's
// sign, which treats both ends as sharing one sign, as RangeOf requires. For example, 1e-300 to
// 1e300 gives a log gap near 1382, so the second form is used.
double GeometricValue(double from, double to, double share) {
  const double logFrom = Log(std::fabs(from)), logTo = Log(std::fabs(to));
  if (std::fabs(logTo - logFrom) < FarestLogRatio) return from * FractionalPower(to / from, share);
  return std::copysign(Exp(logFrom + share * (logTo - logFrom)), from);
}

// The direct form is used while |from| + |to| is at most max/20000. Beyond that, the weighted sum
// keeps every product between the ends. For example, -1e308 to 1e308 would make to - from overflow
// to infinity, so it takes the second form.
double LinearValue(double from, double to, double step, double steps) {
  if (std::fabs(from) + std::fabs(to) <= LargestLinearEnds) return from + step * (to - from) / steps;
  const double share = step / steps;
  return (1 - share) * from + share * to;
}

}  // namespace

// FROM is pushed first and TO appended last exactly as given, so rounding in the step formula
// never moves the ends. A count of 1 gives {from}, a count of 2 gives {from, to}, and the middle
// values use i / (count - 1).
std::vector<double> RangeValues(double from, double to, std::int64_t count, bool geometric) {
  std::vector<double> values = {from};
  const auto steps = static_cast<double>(count - 1);
  for (std::int64_t i = 1; i < count - 1; ++i) {
    const auto step = static_cast<double>(i);
    values.push_back(geometric ? GeometricValue(from, to, step / steps) : LinearValue(from, to, step, steps));
  }
  if (count > 1) values.push_back(to);
  return values;
}

double RangeValueFor(const ParameterInfo& parameter, double value) {
  // + 0.0 turns the -0 of a small negative value into the 0 an integer has.
  return parameter.type == ParameterType::Integer ? std::round(value) + 0.0 : value;
}

// 32 bytes hold any int64 and any shortest double text. A whole value at or beyond 2^63, or a
// fractional value of an Integer parameter, falls to the double form; for example, 1e19 is written
// "1e+19".
std::string SweepValueText(const ParameterInfo& parameter, double value) {
  char buffer[32];
  const bool whole = std::trunc(value) == value && std::fabs(value) < IntegerReach;
  const auto written = parameter.type == ParameterType::Integer && whole
                           ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value))
                           : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// For example, 100 scatterers in a 10×10×10 box, moved to a 10×10×15 box, give round(100 · 1500 /
// 1000) = 150. The result is returned as a double.
double DensityHeldCount(const Parameters& given, const Parameters& point) {
  const auto volume = [](const Cavity& box) { return box.lx * box.ly * box.l; };
  return std::round(static_cast<double>(given.scatterers) * volume(point.cavity) / volume(given.cavity));
}

// The optional field is compared with each of the three sizes; a parameter without a field
// compares unequal and yields false.
bool ChangesVolume(const ParameterInfo& parameter) {
  return parameter.field == ParameterField::Lx || parameter.field == ParameterField::Ly ||
         parameter.field == ParameterField::L;
}

}  // namespace photonsim
