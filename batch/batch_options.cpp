/*
 * Turns the batch program's command line into a BatchOptions, or into an exit status when help is
 * asked for or the input is refused. ParseCommandLine registers each option with CLI11 against a
 * string and checks that string with a Readable validator built from the same small parsers
 * (WholeNumber and its wrappers, Chosen). Only after CLI11 accepts the line are the strings
 * converted again, so dereferencing those optionals cannot find them empty. Checks that span
 * several options run after parsing: a seed without philox, two outputs to one destination, and
 * first path plus count passing the int64 range. Each is reported on standard error with
 * ExitBadInput.
 */
#include "batch/batch_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "simulation/run.h"

namespace photonsim::batch {
namespace {

// Largest path count and largest path number, and the bound that the first-path check keeps F + K
// under.
constexpr std::int64_t MaxPaths = std::numeric_limits<std::int64_t>::max();

// Reads the whole of `text` as a base-10 Number of at least `least`. Any leftover character, a
// leading '+' or space, overflow of Number, or a value under the bound gives nullopt. For example,
// "12x" stops at 'x' and is refused, and "0" is refused when least is 1.
template <typename Number>
std::optional<Number> WholeNumber(const std::string& text, Number least) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // An empty text fails inside from_chars itself, so it never reaches the bound test.
  if (error != std::errc() || end != text.data() + text.size() || number < least) return std::nullopt;
  return number;
}

// Number's type sets the upper bound and the second argument sets the lower one: counts start at
// 1, while path numbers and seeds start at 0.
std::optional<std::int64_t> PathCount(const std::string& text) { return WholeNumber<std::int64_t>(text, 1); }
std::optional<std::int64_t> PathNumber(const std::string& text) { return WholeNumber<std::int64_t>(text, 0); }
std::optional<std::uint64_t> Seed(const std::string& text) { return WholeNumber<std::uint64_t>(text, 0); }
std::optional<std::int32_t> ScatteringLimit(const std::string& text) { return WholeNumber<std::int32_t>(text, 1); }
std::optional<int> ThreadCount(const std::string& text) {
  const std::optional<int> threads = WholeNumber<int>(text, 1);
  // A count above MaxThreads is refused rather than clamped.
  return threads && *threads <= MaxThreads ? threads : std::nullopt;
}

// Refuses a text `read` gives nothing for: "'TEXT' is not `what`".
template <typename Read>
CLI::Validator Readable(Read read, const std::string& what) {
  // An empty string from the check means CLI11 accepts the text. The empty second argument gives
  // the validator no description of its own in the help.
  return CLI::Validator(
      [read, what](const std::string& text) { return read(text) ? std::string() : "'" + text + "' is not " + what; },
      "");
}

// Ordered name/value pairs. The order sets the listing in the help and the message, and if a name
// is repeated, the first one wins.
template <typename Value>
using Choices = std::vector<std::pair<std::string, Value>>;

template <typename Value>
std::optional<Value> Chosen(const Choices<Value>& choices, const std::string& text) {
  // An exact, case-sensitive match; the first pair with that name gives the value.
  for (const auto& [name, value] : choices) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// An option whose value is one of a few names, shown once as "a|b".
template <typename Value>
CLI::Option* AddChoice(CLI::App& app, const char* name, std::string& text, const Choices<Value>& choices,
                       const std::string& help) {
  // names goes into the help's type column as "grid|brute", and listed goes into the refusal
  // message as "grid, brute".
  std::string names;
  for (const auto& choice : choices) names += (names.empty() ? "" : "|") + choice.first;
  std::string listed;
  for (const auto& choice : choices) listed += (listed.empty() ? "" : ", ") + choice.first;
  // The default shown in the help is `text` at registration time, so the caller must set it to the
  // default before calling.
  return app.add_option(name, text, help + "; default " + text)
      ->type_name(names)
      ->check(Readable([choices](const std::string& t) { return Chosen(choices, t); }, "one of " + listed));
}

// Two options naming one destination would interleave what they write.
std::optional<std::string> SameDestination(const BatchOptions& options) {
  // Each pair is compared once (i < j), skipping unset, empty names. Names are compared as
  // written, so two "-" clash, since both mean standard output. The message puts the later option
  // first: --histogram out.csv with --exits out.csv gives "--exits and --histogram name the same
  // destination: out.csv".
  const std::pair<const char*, const std::string*> files[] = {{"--histogram", &options.histogramFile},
                                                              {"--per-path", &options.perPathFile},
                                                              {"--exits", &options.exitsFile},
                                                              {"--hdf5", &options.hdf5File}};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    for (std::size_t j = i + 1; j < std::size(files); ++j) {
      // If files[i] is non-empty and equal to files[j], then files[j] is non-empty too, so one
      // emptiness test is enough.
      if (files[i].second->empty() || *files[i].second != *files[j].second) continue;
      return std::string(files[j].first) + " and " + files[i].first + " name the same destination: " + *files[i].second;
    }
  }
  return std::nullopt;
}

// An argument as a POSIX shell reads it back: bare when it is plainly safe,
// else in single quotes.
std::string ShellQuoted(const std::string& argument) {
  // The empty argument is never plain, so it comes out as ''.
  const bool plain = !argument.empty() && argument.find_first_not_of(
                                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "%+,-./:=@_") == std::string::npos;
  if (plain) return argument;
  std::string quoted = "'";
  // A single quote cannot appear inside single quotes, so each one closes the quoting, adds an
  // escaped quote and reopens: it's becomes 'it'\''s'.
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CommandLineOf(int argc, const char* const* argv) {
  std::string line;
  // argv[0] is quoted like the rest, and the arguments are joined with single spaces.
  for (int i = 0; i < argc; ++i) line += (i == 0 ? "" : " ") + ShellQuoted(argv[i]);
  return line;
}

// The parameters stay as text here with no validator, so the ranges in the help are only
// described. Conversion and checking happen later, in CheckedParameters.
void AddParameterOptions(CLI::App& app, ParameterTexts& texts) {
  // The help shows each field's current text as its default, so `texts` must already hold the
  // defaults.
  const auto field = [&app](const char* name, std::string& text, const char* type, const std::string& what) {
    app.add_option(name, text, what + "; default " + text)->type_name(type);
  };
  field("--scatterers", texts.scatterers, "N", "Number of spheres (\"# of Scatterer\"), from 0 to 1000000");
  field("--radius", texts.radius, "R", "Radius of every sphere (\"Radiu of Scatterer\"), 0 or more");
  field("--lx", texts.lx, "LX", "Box size along x (\"Lx:\"), above 0");
  field("--ly", texts.ly, "LY", "Box size along y (\"Ly :\"), above 0");
  field("--l", texts.l, "L", "Box size along z, the transport axis (\"L :\"), above 0");
  field("--xd", texts.xd, "XD",
        "Photon direction, x component (\"XD:\"); the direction is used as given, not normalised, and must not "
        "be of length 0");
  field("--yd", texts.yd, "YD", "Photon direction, y component (\"YD:\")");
  field("--zd", texts.zd, "ZD", "Photon direction, z component (\"ZD:\")");
  field("--wall-reflection", texts.wallReflection, "R_W",
        "Share of the weight the four side walls reflect (\"Reflect Coefficient of cavity wall\"), from 0 to 1; "
        "0 ends a path at the wall");
  field("--output-reflection", texts.outputReflection, "R_O",
        "Share of the weight the output surface z = L reflects (\"Reflection Coefficient of Output interface\"), "
        "from 0 to 1; the incident face z = 0 reflects nothing");
}

}  // namespace

// Returns with run false and exitStatus set on help or on any refusal. run becomes true only at
// the very end, after every check across options has passed.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& program) {
  ParsedCommandLine parsed;
  BatchOptions& options = parsed.options;
  CLI::App app{
      "Traces photon paths through random media of spheres, as the window's automatic run does, and "
      "reports the statistics. Path k (from 0) is set up as the (k+1)-th Initial after a fresh start: "
      "the same media, paths and histogram, without a window.",
      program};
  app.get_formatter()->column_width(24);
  AddParameterOptions(app, options.texts);
  // Kept as text so that Readable can refuse it with its own message; it is converted after
  // parsing.
  std::string pathsText = std::to_string(options.paths);
  app.add_option("--paths", pathsText,
                 "Number of paths to trace; K paths give the histogram of an automatic run with \"Number of "
                 "Monto Carlo Step\" K - 1; default " +
                     pathsText)
      ->type_name("K")
      ->check(Readable(PathCount, "a number of paths from 1 to " + std::to_string(MaxPaths)));
  // "0" is the default shown in the help and the value used when the option is absent.
  std::string firstPathText = "0";
  app.add_option("--first-path", firstPathText,
                 "Number of the first path: the run traces paths F to F + K - 1, each exactly as in a run from "
                 "path 0 (for slices of one long run); default 0")
      ->type_name("F")
      ->check(Readable(PathNumber, "a path number from 0 to " + std::to_string(MaxPaths)));
  std::string maxScatteringsText = std::to_string(options.maxScatterings);
  app.add_option("--max-scatterings", maxScatteringsText,
                 "A path that reaches M reflections, off spheres and walls, ends there as trapped (past the "
                 "localization transition a photon can be caught for ever); trapped paths are counted apart and "
                 "left out of the means; "
                 "default " +
                     maxScatteringsText)
      ->type_name("M")
      ->check(Readable(ScatteringLimit, "a number of scatterings from 1 to 2147483647"));
  // Left empty when --threads is not given, which selects the hardware count below.
  std::string threadsText;
  app.add_option("--threads", threadsText,
                 "Trace paths on T threads, from 1 to " + std::to_string(MaxThreads) +
                     "; the results are the same for any T; default all cores")
      ->type_name("T")
      ->check(Readable(ThreadCount, "a number of threads from 1 to " + std::to_string(MaxThreads)));
  // The first name of each pair is what the user types; the matching texts below hold the
  // defaults.
  const Choices<SearchMethod> searches = {{"grid", SearchMethod::Grid}, {"brute", SearchMethod::BruteForce}};
  std::string searchText = "grid";
  AddChoice(app, "--search", searchText, searches,
            "How the nearest sphere is found: grid (a uniform grid over each medium) or brute (every sphere "
            "tested); both give the same results");
  const Choices<Generator> generators = {{"lcg", Generator::Lcg}, {"philox", Generator::Philox}};
  std::string generatorText = "lcg";
  AddChoice(app, "--generator", generatorText, generators,
            "Where the media come from: lcg (the window's generator; its period of 2^32 draws repeats the "
            "media after 2^32 / (3 N) paths) or philox (Philox4x32-10: path k's medium depends only on the "
            "seed and k, and never repeats)");
  std::string seedText = "0";
  // The Option pointer is kept so that count() can tell after parsing whether --seed was given at
  // all, even as 0.
  CLI::Option* seed = app.add_option("--seed", seedText, "Philox's key, from 0 to 2^64 - 1; default 0")
                          ->type_name("S")
                          ->check(Readable(Seed, "a seed from 0 to 2^64 - 1"));
  app.add_option("--histogram", options.histogramFile,
                 "Write the flight-time histogram as CSV (bin,from,to,count,transmitted,reflected,sides: the "
                 "shares that left in each bin through every face, z = L, z = 0 and the side walls) to FILE; - "
                 "for standard output")
      ->type_name("FILE");
  app.add_option("--per-path", options.perPathFile,
                 "Write one CSV row per path (path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome,transmitted,"
                 "reflected,lost: the end point, the walls it lies on, the final direction, wall, trapped or "
                 "cutoff, and the shares that left through z = L, z = 0 and the side walls) to FILE; - for "
                 "standard output")
      ->type_name("FILE");
  app.add_option("--exits", options.exitsFile,
                 "Write one CSV row per exit, each share that left through a face (path,face,x,y,z,dx,dy,dz,"
                 "length,share), to FILE; - for standard output")
      ->type_name("FILE");
  app.add_option("--hdf5", options.hdf5File,
                 "Write every result of the run to one HDF5 file: the per-path table and the exits, a dataset a "
                 "column, the histograms, the summary, and the parameters and command line as attributes; the "
                 "file appears under FILE only once complete, and says how the run ended")
      ->type_name("FILE");
  // Each text is checked here by ParsePrecisionTarget and parsed again after parsing into
  // options.until, so a repeated --until adds another target.
  std::vector<std::string> untilTexts;
  app.add_option("--until", untilTexts,
                 "Stop once the standard error of a mean is at most ERROR, absolute or with % relative to the "
                 "mean: MEAN one of " +
                     EstimatedMeanNames() +
                     "; repeat for several, which must all hold; "
                     "checked every " +
                     std::to_string(PathsBetweenPrecisionChecks) +
                     " paths, and --paths becomes the most paths the run traces")
      ->type_name("MEAN:ERROR")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // A SimulationError's message becomes CLI11's refusal text; any other exception is not
            // caught here.
            try {
              ParsePrecisionTarget(text);
              return std::string();
            } catch (const SimulationError& error) {
              return std::string(error.what());
            }
          },
          ""));
  app.footer(
      "Parameter texts are converted as the set-up page converts them. When a CSV goes to standard "
      "output, the summary goes to standard error. The means in the summary are over the paths that "
      "reached a wall. Exit status: 0 done (trapped paths included), 1 the run failed, 2 bad input "
      "(including values that describe no medium), 128 + the signal's number when stopped by SIGINT (Ctrl-C) "
      "or SIGTERM: the files then end at the last whole path, and say so.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // app.exit prints the help and returns its status, which ends the parse without a run.
    parsed.exitStatus = app.exit(help);
    return parsed;
  } catch (const CLI::ParseError& error) {
    // Any other CLI11 error, such as an unknown option or a refused value, is reported with the
    // program name and treated as bad input.
    std::cerr << program << ": " << error.what() << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  // count() is above 0 even for an explicit --seed 0, so that is refused too without philox.
  if (seed->count() > 0 && generatorText != "philox") {
    std::cerr << program << ": --seed needs --generator philox: the lcg generator always starts afresh\n";
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  if (const std::optional<std::string> clash = SameDestination(options)) {
    std::cerr << program << ": " << *clash << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  // Every text below passed its check during parsing, so dereferencing these optionals is sound.
  options.paths = *PathCount(pathsText);
  for (const std::string& text : untilTexts) options.until.push_back(ParsePrecisionTarget(text));
  options.commandLine = CommandLineOf(argc, argv);
  options.firstPath = *PathNumber(firstPathText);
  options.seed = *Seed(seedText);
  options.maxScatterings = *ScatteringLimit(maxScatteringsText);
  // hardware_concurrency may return 0; the clamp turns that into 1 and caps larger machines at
  // MaxThreads.
  options.threads =
      threadsText.empty()
          ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MaxThreads)))
          : *ThreadCount(threadsText);
  options.search = *Chosen(searches, searchText);
  options.generator = *Chosen(generators, generatorText);
  // Written as F > Max - K so the test itself cannot overflow, which holds because K is at least
  // 1. With K = 10, F = Max - 10 passes, while F = Max - 9 is refused.
  if (options.firstPath > MaxPaths - options.paths) {
    std::cerr << program << ": --first-path " << firstPathText << " --paths " << pathsText
              << ": the last path's number would pass " << MaxPaths << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  parsed.run = true;
  return parsed;
}

// Maps a faulty parameter back to the options that set it, with their texts as given. Direction
// breaks to the shared return and names all three components.
std::string OptionsOf(ParameterField field, const ParameterTexts& texts) {
  switch (field) {
    case ParameterField::Scatterers:
      return "--scatterers " + texts.scatterers;
    case ParameterField::Radius:
      return "--radius " + texts.radius;
    case ParameterField::Lx:
      return "--lx " + texts.lx;
    case ParameterField::Ly:
      return "--ly " + texts.ly;
    case ParameterField::L:
      return "--l " + texts.l;
    case ParameterField::WallReflection:
      return "--wall-reflection " + texts.wallReflection;
    case ParameterField::OutputReflection:
      return "--output-reflection " + texts.outputReflection;
    case ParameterField::Direction:
      break;
  }
  return "--xd " + texts.xd + " --yd " + texts.yd + " --zd " + texts.zd;
}

}  // namespace photonsim::batch
