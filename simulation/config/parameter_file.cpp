#include "simulation/config/parameter_file.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

// Header-only, so that the fuzzer sees the parser's code; GCC's library
// reads doubles correctly rounded through from_chars.
#define TOML_HEADER_ONLY 1
#define TOML_FLOAT_CHARCONV 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace photonsim {
namespace {

// Shortest text that reads back as the same double: 2.5, 1e+100, 0.1.
std::string ShortestText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A TOML float needs a point or an exponent: 100 is written 100.0.
std::string TomlReal(double value) {
  std::string text = ShortestText(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string TomlString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

class FileError : public SimulationError {
 public:
  FileError(const std::string& source, const toml::node& node, std::string_view key, const std::string& why)
      : SimulationError(source + ":" + std::to_string(node.source().begin.line) + ": " + std::string(key) + ": " +
                        why) {}
};

const char* TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a real number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::table:
      return "a table";
    default:
      return "a date or time";
  }
}

std::string Expected(const ParameterInfo& parameter, const toml::node& node) {
  const char* wanted = "";
  switch (parameter.type) {
    case ParameterType::Integer:
      wanted = parameter.key == "seed" ? "an integer (or a string of digits past 2^63 - 1)" : "an integer";
      break;
    case ParameterType::Real:
      wanted = "a number";
      break;
    case ParameterType::Word:
      wanted = "a string";
      break;
    case ParameterType::Words:
      wanted = "a string or an array of strings";
      break;
  }
  return std::string(wanted) + " is expected, not " + TypeName(node);
}

// The value's text as its option would take it, or none for a wrong type.
std::optional<std::string> TextOf(const ParameterInfo& parameter, const toml::node& node) {
  switch (parameter.type) {
    case ParameterType::Integer:
      if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
      if (parameter.key == "seed" && node.is_string()) return node.as_string()->get();
      return std::nullopt;
    case ParameterType::Real:
      if (const auto* real = node.as_floating_point()) return ShortestText(real->get());
      if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
      return std::nullopt;
    case ParameterType::Word:
      if (const auto* word = node.as_string()) return word->get();
      return std::nullopt;
    case ParameterType::Words:
      break;
  }
  if (const auto* word = node.as_string()) return word->get();
  const auto* words = node.as_array();
  if (!words) return std::nullopt;
  std::string joined;
  for (const toml::node& element : *words) {
    const auto* word = element.as_string();
    if (!word || word->get().find_first_of(" \t\n") != std::string::npos) return std::nullopt;
    joined += (joined.empty() ? "" : " ") + word->get();
  }
  return joined;
}

// toml++ 3.3 reaches __builtin_unreachable() for letters such as U+00E9 in
// a place where TOML allows only ASCII. Every key and value this program
// takes is ASCII, so every other byte is read as '?': in a comment it is
// ignored as before, in a value it is refused, and elsewhere the parser
// refuses it where the letter stood.
std::string AsciiOnly(std::string_view text) {
  std::string ascii(text);
  for (char& c : ascii) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return ascii;
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The keys of the source and the absorption only when they differ from the
// defaults, so that a default run's file stays as it was; an entry
// coordinate left out is the centre.
void WriteSourceAndAbsorption(std::ostream& file, const Parameters& parameters) {
  const Source& source = parameters.source;
  if (source.kind != SourceKind::Pencil) {
    file << "source = " << TomlString(SourceNames[static_cast<std::size_t>(source.kind)]) << '\n';
  }
  if (source.entryX) file << "entry_x = " << TomlReal(*source.entryX) << '\n';
  if (source.entryY) file << "entry_y = " << TomlReal(*source.entryY) << '\n';
  const Source pencil;
  const Absorption none;
  if (!SameBits(source.beamRadius, pencil.beamRadius)) file << "beam_radius = " << TomlReal(source.beamRadius) << '\n';
  const Absorption& absorption = parameters.absorption;
  if (!SameBits(absorption.rate, none.rate)) file << "absorption = " << TomlReal(absorption.rate) << '\n';
  if (!SameBits(absorption.sphereReflectivity, none.sphereReflectivity)) {
    file << "sphere_reflectivity = " << TomlReal(absorption.sphereReflectivity) << '\n';
  }
}

}  // namespace

std::vector<ParameterSetting> ReadParameterFile(std::string_view text, const std::string& source) {
  toml::table table;
  try {
    table = toml::parse(AsciiOnly(text), source);
  } catch (const toml::parse_error& error) {
    const toml::source_position where = error.source().begin;
    throw SimulationError(source + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
                          std::string(error.description()));
  }
  std::vector<ParameterSetting> settings;
  for (const auto& [key, node] : table) {
    const ParameterInfo* parameter = FindParameter(key.str());
    if (!parameter) throw FileError(source, node, key.str(), "not a parameter this program knows");
    const std::optional<std::string> value = TextOf(*parameter, node);
    if (!value) throw FileError(source, node, key.str(), Expected(*parameter, node));
    if (const std::optional<std::string> fault = FaultOfText(*parameter, *value, WidestScattererCap())) {
      throw FileError(source, node, key.str(), *fault);
    }
    settings.push_back({parameter, *value, static_cast<long>(node.source().begin.line)});
  }
  return settings;
}

std::string ParameterFileText(const Parameters& parameters, const RunOptions& run) {
  const Cavity& cavity = parameters.cavity;
  const Vec3& d = parameters.direction;
  std::ostringstream file;
  file << "# photonsim parameters\n"
       << "scatterers = " << parameters.scatterers << '\n'
       << "radius = " << TomlReal(parameters.radius) << '\n'
       << "lx = " << TomlReal(cavity.lx) << '\n'
       << "ly = " << TomlReal(cavity.ly) << '\n'
       << "l = " << TomlReal(cavity.l) << '\n'
       << "xd = " << TomlReal(d.x) << '\n'
       << "yd = " << TomlReal(d.y) << '\n'
       << "zd = " << TomlReal(d.z) << '\n'
       << "wall_reflection = " << TomlReal(cavity.wallReflection) << '\n'
       << "output_reflection = " << TomlReal(cavity.outputReflection) << '\n'
       << "paths = " << run.count << '\n'
       << "first_path = " << run.first << '\n'
       << "max_scatterings = " << run.maxScatterings << '\n'
       << "generator = " << TomlString(GeneratorName(run.media.generator)) << '\n';
  if (run.media.generator != Generator::Lcg) {
    const bool fits = run.media.seed <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    file << "seed = " << (fits ? std::to_string(run.media.seed) : TomlString(std::to_string(run.media.seed))) << '\n';
  }
  if (!run.until.empty()) {
    file << "until = [";
    for (std::size_t i = 0; i < run.until.size(); ++i) file << (i == 0 ? "" : ", ") << TomlString(run.until[i].text);
    file << "]\n";
  }
  WriteSourceAndAbsorption(file, parameters);
  return file.str();
}

std::string ReadWholeFile(const std::string& path) {
  // A folder opens as a stream that reads as empty, which would pass for a file without keys.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw SimulationError("cannot read '" + path + "': it is a folder");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw SimulationError("cannot read '" + path + "': " + std::strerror(errno));
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw SimulationError("cannot read '" + path + "'");
  return std::move(text).str();
}

}  // namespace photonsim
