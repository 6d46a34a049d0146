/*
 * Reads the batch runner's command line into BatchOptions. ParseCommandLine builds a CLI11 app
 * with one option for each entry of the parameter list, plus the runner's own options, and binds
 * each option to a text held in ParameterOptionTexts. After parsing, a --config parameter file or
 * run file fills in the texts the command line left out. The cross-option checks then run in a
 * fixed order: generator and seed, search, sweep, shared destinations, run-file name and path
 * range. The first fault found is reported on standard error with ExitBadInput, and only after all
 * checks pass are the texts converted to numbers. OptionsOf turns set-up texts back into option
 * syntax for messages.
 */
#include "runner/batch_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runner/run_setup.h"
#include "simulation/config/parameter_file.h"
#include "simulation/config/parameter_list.h"
#include "simulation/files/run_file.h"
#include "simulation/files/version.h"
#include "simulation/run/run.h"

namespace photonsim::batch {
namespace {

// std::from_chars must consume the whole text, so "12x", " 12", "+12" and "" are all refused.
// Out-of-range values come back as an error and are refused too, as is any value below `least`.
// For an unsigned Number a leading '-' is a parse error; for a signed one "-3" parses but then
// fails the `least` test when least is 0.
template <typename Number>
std::optional<Number> WholeNumber(const std::string& text, Number least) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < least) return std::nullopt;
  return number;
}

// The lower bounds differ by option: paths and the scattering limit need at least 1, while the
// first path number and the seed may be 0.
std::optional<std::int64_t> PathCount(const std::string& text) { return WholeNumber<std::int64_t>(text, 1); }
std::optional<std::int64_t> PathNumber(const std::string& text) { return WholeNumber<std::int64_t>(text, 0); }
std::optional<std::uint64_t> Seed(const std::string& text) { return WholeNumber<std::uint64_t>(text, 0); }
std::optional<std::int32_t> ScatteringLimit(const std::string& text) { return WholeNumber<std::int32_t>(text, 1); }
// A thread count has to pass both bounds, 1 and MaxThreads, so "0" fails inside WholeNumber and a
// number above MaxThreads fails here.
std::optional<int> ThreadCount(const std::string& text) {
  const std::optional<int> threads = WholeNumber<int>(text, 1);
  return threads && *threads <= MaxThreads ? threads : std::nullopt;
}

// Refuses a text `read` gives nothing for: "'TEXT' is not `what`".
template <typename Read>
CLI::Validator Readable(Read read, const std::string& what) {
  // A CLI11 check passes when it returns an empty string, so any reader whose optional holds a
  // value accepts the text. The empty description keeps the validator from adding anything to the
  // option's help.
  return CLI::Validator(
      [read, what](const std::string& text) { return read(text) ? std::string() : "'" + text + "' is not " + what; },
      "");
}

template <typename Value>
using Choices = std::vector<std::pair<std::string, Value>>;

// The names are compared exactly and case-sensitively, and the first match wins, so "Grid" matches
// nothing and yields nullopt.
template <typename Value>
std::optional<Value> Chosen(const Choices<Value>& choices, const std::string& text) {
  for (const auto& [name, value] : choices) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// An option whose value is one of a few names, shown once as "a|b".
template <typename Value>
CLI::Option* AddChoice(CLI::App& app, const char* name, std::string& text, const Choices<Value>& choices,
                       const std::string& help) {
  // The names are joined in two ways: with '|' for the placeholder shown in help, e.g.
  // "grid|brute", and with ", " for the refusal message, e.g. "one of grid, brute".
  std::string names;
  for (const auto& choice : choices) names += (names.empty() ? "" : "|") + choice.first;
  std::string listed;
  for (const auto& choice : choices) listed += (listed.empty() ? "" : ", ") + choice.first;
  // The default shown in help is whatever `text` holds at this moment, so the caller must put the
  // default into it before this call.
  return app.add_option(name, text, help + "; default " + text)
      ->type_name(names)
      ->check(Readable([choices](const std::string& t) { return Chosen(choices, t); }, "one of " + listed));
}

// Two options naming one destination would interleave what they write.
std::optional<std::string> SameDestination(const BatchOptions& options) {
  // The options are compared pairwise with i < j, and empty names are skipped because they mean no
  // output. Two options both set to "-" clash as well, since both would write to standard output.
  // Only the first clashing pair is reported, later option first: --histogram a.csv together with
  // --exits a.csv gives "--exits and --histogram name the same destination: a.csv".
  const std::pair<const char*, const std::string*> files[] = {{"--histogram", &options.histogramFile},
                                                              {"--per-path", &options.perPathFile},
                                                              {"--exits", &options.exitsFile},
                                                              {"--hdf5", &options.hdf5File},
                                                              {"--sweep-table", &options.sweepTableFile}};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    for (std::size_t j = i + 1; j < std::size(files); ++j) {
      if (files[i].second->empty() || *files[i].second != *files[j].second) continue;
      return std::string(files[j].first) + " and " + files[i].first + " name the same destination: " + *files[i].second;
    }
  }
  return std::nullopt;
}

// An argument as a POSIX shell reads it back: bare when it is plainly safe,
// else in single quotes.
std::string ShellQuoted(const std::string& argument) {
  // An empty argument is never plain, so it comes out as ''.
  const bool plain = !argument.empty() && argument.find_first_not_of(
                                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "%+,-./:=@_") == std::string::npos;
  if (plain) return argument;
  std::string quoted = "'";
  // Inside single quotes a quote cannot be escaped, so each quote closes the quoted run, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CommandLineOf(int argc, const char* const* argv) {
  std::string line;
  // argv[0] is included, so the stored line repeats the program name as it was typed.
  for (int i = 0; i < argc; ++i) line += (i == 0 ? "" : " ") + ShellQuoted(argv[i]);
  return line;
}

// The texts of the options the parameter list gives, as typed or as a
// parameter file gives them.
struct ParameterOptionTexts {
  // This refers to the caller's BatchOptions::texts, so set-up texts that are typed or read from a
  // file land directly in the parsed options.
  ParameterTexts& setUp;
  // The map is keyed by parameter key. Because std::map never moves its elements, the references
  // that Of hands to CLI11 stay valid while later keys are inserted.
  std::map<std::string_view, std::string> run;
  // These are the values of a Words option. The option may be repeated, and each occurrence adds
  // one entry.
  std::vector<std::string> until;

  // A parameter with a slot on the set-up page is given that slot; any other parameter gets its
  // entry in `run`, which is created empty on first use.
  std::string& Of(const ParameterInfo& parameter) {
    std::string* text = SetUpText(setUp, parameter);
    return text ? *text : run[parameter.key];
  }
};

// For example, help "width", label "Lx" and default "100" give: width ("Lx"); default 100.
std::string HelpOf(const ParameterInfo& parameter) {
  std::string help(parameter.help);
  if (!parameter.label.empty()) help += " (\"" + std::string(parameter.label) + "\")";
  if (!parameter.defaultText.empty()) help += "; default " + std::string(parameter.defaultText);
  return help;
}

// --entry X,Y: two texts, entry_x's and entry_y's, each empty for the centre.
CLI::Option* AddEntryOption(CLI::App& app, const ParameterInfo& parameter, ParameterOptionTexts& texts) {
  // Both parameters are looked up and dereferenced, so the list must contain entry_x and entry_y.
  const ParameterInfo& x = *FindParameter("entry_x");
  const ParameterInfo& y = *FindParameter("entry_y");
  return app
      .add_option_function<std::string>(
          OptionName(parameter),
          [&texts, &x, &y](const std::string& value) {
            // The callback runs only after the check below has found a comma, so both substrings
            // are well defined. "3,4" sets entry_x to "3" and entry_y to "4", and ",4" leaves
            // entry_x empty.
            const std::size_t comma = value.find(',');
            texts.Of(x) = value.substr(0, comma);
            texts.Of(y) = value.substr(comma + 1);
          },
          HelpOf(parameter))
      ->check(CLI::Validator(
          [&x, &y](const std::string& value) {
            // value_or evaluates its argument in every case, so both coordinates are checked, but
            // the x coordinate's fault is the one reported when both fail. For "3,abc", only y's
            // fault is returned.
            const std::size_t comma = value.find(',');
            if (comma == std::string::npos) return "'" + value + "' is not X,Y";
            return FaultOfText(x, value.substr(0, comma))
                .value_or(FaultOfText(y, value.substr(comma + 1)).value_or(std::string()));
          },
          ""));
}

// An option for every parameter of the list, but one for the two
// coordinates of the entry point. The set-up page's texts are converted once
// all are read, as the page converts them; the others are checked as they
// are read.
std::map<std::string_view, CLI::Option*> AddParameterOptions(CLI::App& app, ParameterOptionTexts& texts) {
  // Each text is set to its default before it is bound, so any option not typed still holds its
  // default after parsing.
  std::map<std::string_view, CLI::Option*> added;
  CLI::Option* entry = nullptr;
  for (const ParameterInfo& parameter : ParameterList()) {
    std::string& text = texts.Of(parameter);
    if (text.empty()) text = parameter.defaultText;
    if (parameter.option == "entry") {
      // Both entry parameters are mapped to the same single option, so Given reports either one as
      // typed whenever --entry is typed.
      if (!entry) entry = AddEntryOption(app, parameter, texts)->type_name(std::string(parameter.placeholder));
      added[parameter.key] = entry;
      continue;
    }
    // Every Words parameter binds to the one shared `until` vector, not to its own text.
    CLI::Option* option =
        parameter.type == ParameterType::Words
            ? app.add_option(OptionName(parameter), texts.until, HelpOf(parameter) + "; repeat for several")
            : app.add_option(OptionName(parameter), text, HelpOf(parameter));
    option->type_name(std::string(parameter.placeholder));
    // Parameters that have a set-up field are not checked here. Their texts are converted later,
    // all together, because a set-up text may depend on the others.
    if (!parameter.field) {
      option->check(CLI::Validator(
          [&parameter](const std::string& value) { return FaultOfText(parameter, value).value_or(std::string()); }, ""));
    }
    added[parameter.key] = option;
  }
  return added;
}

// map::at throws for a key that was never added, so `key` must name a parameter from the list.
bool Given(const std::map<std::string_view, CLI::Option*>& options, std::string_view key) {
  return options.at(key)->count() > 0;
}

// The file's settings the command line leaves as they are, and beside them
// the command line's and the sweep's, as line 0, for the engine to check
// them together: a file's seed goes with its generator, and under
// --generator lcg alone it is left out.
std::vector<ParameterSetting> SettingsTogether(const std::vector<ParameterSetting>& file, ParameterOptionTexts& texts,
                                               const std::map<std::string_view, CLI::Option*>& options,
                                               const std::string& sweepText) {
  // The file's seed is dropped only when the command line names the lcg generator and gives no
  // seed. A file seed meant for another generator would otherwise be checked against lcg.
  const bool seedLeftOut = Given(options, "generator") && !Given(options, "seed") &&
                           GeneratorNamed(texts.run["generator"]) == Generator::Lcg;
  std::vector<ParameterSetting> together;
  for (const ParameterSetting& setting : file) {
    const std::string_view key = setting.parameter->key;
    // A file setting survives only when the command line leaves that parameter untyped, so the
    // typed value replaces it.
    if (!Given(options, key) && !(seedLeftOut && key == "seed")) together.push_back(setting);
  }
  const char separator = LocaleDecimalSeparator();
  for (const ParameterInfo& parameter : ParameterList()) {
    if (!Given(options, parameter.key)) continue;
    std::string text = texts.Of(parameter);
    if (parameter.type == ParameterType::Words) {
      text.clear();
      // Repeated Words values are rejoined with spaces, which is how TakeParameterFile splits a
      // file's text back apart.
      for (const std::string& word : texts.until) text += (text.empty() ? "" : " ") + word;
    } else if (parameter.field) {
      // Field texts are converted with the locale's decimal separator, so that separator is
      // replaced by '.' before the engine sees them: with ',' as the separator, "2,5" becomes
      // "2.5".
      std::replace(text.begin(), text.end(), separator, '.');
    }
    together.push_back({&parameter, text, 0});
  }
  if (!sweepText.empty()) {
    const Sweep sweep = ParseSweep(sweepText);
    // The swept parameter is checked using its first value alone. Any setting of that parameter is
    // removed first, and if the sweep lists no values, the parameter is left out entirely.
    std::erase_if(together, [&sweep](const ParameterSetting& s) { return s.parameter == sweep.parameter; });
    if (!sweep.texts.empty()) together.push_back({sweep.parameter, sweep.texts.front(), 0});
  }
  return together;
}

// The values of a parameter file, or of the run file's parameters, for
// every option the command line does not give, checked together with them.
void TakeParameterFile(const std::string& name, ParameterOptionTexts& texts,
                       const std::map<std::string_view, CLI::Option*>& options, const std::string& sweepText) {
  // The combination is checked before any file value is copied. A fault in the file, or in how it
  // combines with the typed options, throws SimulationError and copies nothing.
  const std::vector<ParameterSetting> file = ReadParameterFile(ParameterFileTextOf(name), name);
  CheckSettingsTogether(SettingsTogether(file, texts, options, sweepText), name);
  // The file's seed is copied here even when it was left out of the check; ParseCommandLine later
  // resets it to "0" under lcg whenever no seed was typed.
  for (const ParameterSetting& setting : file) {
    if (Given(options, setting.parameter->key)) continue;
    if (setting.parameter->type != ParameterType::Words) {
      texts.Of(*setting.parameter) = setting.text;
      continue;
    }
    std::istringstream words(setting.text);
    // The Words text is split on whitespace and replaces the whole `until` list: "length:1%
    // time:2%" gives two targets.
    texts.until.assign(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
  }
}

// What keeps the generator from going with the seed given or with the search, if anything.
std::optional<std::string> GeneratorClash(Generator generator, const std::optional<std::string>& seed,
                                          SearchMethod search) {
  // The generator's seed fault counts only when a seed was typed. Without a typed seed, the seed
  // text in use was either set by the caller or already checked together with the file.
  if (const std::optional<std::string> fault = FaultOfSeedFor(generator); seed && fault) {
    return "--seed " + *seed + ": " + *fault;
  }
  if (search == SearchMethod::BruteForce && generator == Generator::Lazy) {
    return "--search brute cannot go with --generator lazy: a lazy medium is drawn only near the photon, which "
           "the grid alone finds";
  }
  return std::nullopt;
}

// What keeps the options of a sweep from going together, if anything.
std::optional<std::string> SweepClash(const BatchOptions& options,
                                      const std::map<std::string_view, CLI::Option*>& parameterOptions) {
  // Without a sweep, --hold and --sweep-table have nothing to act on and are refused, with --hold
  // checked first.
  if (!options.sweep) {
    if (options.holdDensity) return "--hold needs --sweep";
    if (!options.sweepTableFile.empty()) return "--sweep-table needs --sweep";
    return std::nullopt;
  }
  const ParameterInfo& swept = *options.sweep->parameter;
  // A parameter cannot be both swept and typed, because the sweep sets its value at every point.
  if (parameterOptions.at(swept.key)->count() > 0) {
    return "--sweep and " + OptionName(swept) + " cannot both be given: the sweep gives " + std::string(swept.key) +
           " its values";
  }
  if (options.holdDensity && !ChangesVolume(swept)) {
    // The refusal lists every parameter that changes the volume, so the user can see which sweeps
    // --hold density accepts.
    std::string sizes;
    for (const ParameterInfo& parameter : ParameterList()) {
      if (ChangesVolume(parameter)) sizes += (sizes.empty() ? "" : ", ") + std::string(parameter.key);
    }
    return "--hold density: sweeping " + std::string(swept.key) +
           " leaves no density to hold: only a sweep of a box size (" + sizes + ") changes the volume";
  }
  const std::pair<const char*, const std::string*> rows[] = {
      {"--per-path", &options.perPathFile}, {"--histogram", &options.histogramFile}, {"--exits", &options.exitsFile}};
  // All the per-path and per-exit CSVs are refused under a sweep; the first one set, in the order
  // listed, is named.
  for (const auto& [option, file] : rows) {
    if (!file->empty()) return std::string(option) + " cannot go with --sweep: --hdf5 holds every point's results";
  }
  return std::nullopt;
}

}  // namespace

// The order of steps matters. Parsing records which options were typed, the --config file then
// fills only the rest, and the clash checks run on the merged texts. The dereferenced conversions
// at the end rely on every text having already passed an option check or the file check. On any
// early return `run` stays false and exitStatus tells the caller what to return.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& program) {
  ParsedCommandLine parsed;
  BatchOptions& options = parsed.options;
  CLI::App app{
      "Traces photon paths through random media of spheres, as the window's automatic run does, and "
      "reports the statistics. Path k (from 0) is set up as the (k+1)-th Initial after a fresh start: "
      "the same media, paths and histogram, without a window.",
      program};
  // Sets the column width of CLI11's help output to 24.
  app.get_formatter()->column_width(24);
  app.set_version_flag("--version", program + " " + std::string(ProgramVersion()), "Print the version and exit");
  // The options for set-up parameters write straight into options.texts; all other parameters go
  // to the `run` map and the `until` list.
  ParameterOptionTexts texts{options.texts, {}, {}};
  const std::map<std::string_view, CLI::Option*> parameterOptions = AddParameterOptions(app, texts);
  std::string configFile;
  app.add_option("--config", configFile,
                 "Take every parameter the command line does not give from FILE: a parameter file in TOML, its "
                 "keys the options' names with _ for - (lx = 100.0, wall_reflection = 0.5, until = "
                 "[\"length:1%\"]), or a run file of --hdf5, whose parameters it repeats")
      ->type_name("FILE");
  std::string threadsText;
  app.add_option("--threads", threadsText,
                 "Trace paths on T threads, from 1 to " + std::to_string(MaxThreads) +
                     "; the results are the same for any T; default all cores")
      ->type_name("T")
      ->check(Readable(ThreadCount, "a number of threads from 1 to " + std::to_string(MaxThreads)));
  const Choices<SearchMethod> searches = {{"grid", SearchMethod::Grid}, {"brute", SearchMethod::BruteForce}};
  // The help text reads this default when the option is added, so it must be set before AddChoice.
  std::string searchText = "grid";
  AddChoice(app, "--search", searchText, searches,
            "How the nearest sphere is found: grid (a uniform grid over each medium) or brute (every sphere "
            "tested, not with generator lazy); both give the same results");
  app.add_option("--histogram", options.histogramFile,
                 "Write the flight-time histogram as CSV (bin,from,to,count,transmitted,reflected,sides: the "
                 "shares that left in each bin through every face, z = L, z = 0 and the side walls) to FILE; - "
                 "for standard output")
      ->type_name("FILE");
  app.add_option("--per-path", options.perPathFile,
                 "Write one CSV row per path (path,length,scatterings,x,y,z,walls,dx,dy,dz,outcome,transmitted,"
                 "reflected,lost,absorbed: the end point, the walls it lies on, the final direction, wall, trapped "
                 "or cutoff, the shares that left through z = L, z = 0 and the side walls, and the share absorbed) "
                 "to FILE; - for standard output")
      ->type_name("FILE");
  app.add_option("--exits", options.exitsFile,
                 "Write one CSV row per exit, each share that left through a face (path,face,x,y,z,dx,dy,dz,"
                 "length,share,scatterings: the reflections off spheres before it), to FILE; - for standard output")
      ->type_name("FILE");
  app.add_option("--hdf5", options.hdf5File,
                 "Write every result of the run to one HDF5 file: the per-path table and the exits, a dataset a "
                 "column, the histograms, the summary, and the parameters and command line as attributes; the "
                 "file appears under FILE only once complete, and says how the run ended")
      ->type_name("FILE");
  std::string sweepText;
  app.add_option("--sweep", sweepText,
                 "Run one whole run a value of parameter NAME, every other option as given: VALUES a list "
                 "(50,100,200) or a range FROM:TO:COUNT, evenly spaced, or FROM:TO:COUNT:log, geometrically spaced; "
                 "NAME one of " +
                     SweepableNames() +
                     "; --hdf5 then holds each point's run in a group point_0, point_1, ... and the table in sweep/")
      ->type_name("NAME=VALUES")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The sweep is parsed here only so that a malformed text is refused during parsing
            // with the engine's own message; it is parsed again once parsing is done.
            try {
              ParseSweep(text);
              return std::string();
            } catch (const SimulationError& error) {
              return std::string(error.what());
            }
          },
          ""));
  std::string holdText;
  app.add_option("--hold", holdText,
                 "With --sweep of a box size, density: the number of spheres follows each point's volume, N V_point / "
                 "V rounded to a whole sphere, so that the density N / V stays as given")
      ->type_name("density")
      ->check(
          Readable([](const std::string& text) { return text == "density" ? std::optional<bool>(true) : std::nullopt; },
                   "density, the one quantity a sweep holds"));
  app.add_option("--sweep-table", options.sweepTableFile,
                 "With --sweep, write one CSV row a point to FILE: the value, the number of spheres, n R^3, the dilute "
                 "limit's mean free path, the paths, the trapped share and every mean with its standard error; - for "
                 "standard output")
      ->type_name("FILE");
  app.footer(
      "Parameter texts are converted as the set-up page converts them. When a CSV goes to standard "
      "output, the summary goes to standard error. The means in the summary are over the paths that "
      "reached a wall. Exit status: 0 done (trapped paths included), 1 the run failed, 2 bad input "
      "(including values that describe no medium), 128 + the signal's number when stopped by SIGINT (Ctrl-C) "
      "or SIGTERM: the files then end at the last whole path, and say so.");
  try {
    // Help and version arrive as exceptions, and app.exit prints the output and gives the status
    // to return. Any other parse error is printed after the program name, with status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    parsed.exitStatus = app.exit(help);
    return parsed;
  } catch (const CLI::CallForVersion& version) {
    parsed.exitStatus = app.exit(version);
    return parsed;
  } catch (const CLI::ParseError& error) {
    std::cerr << program << ": " << error.what() << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  if (!configFile.empty()) {
    try {
      // The file is read after parsing, so Given can tell which values the command line supplied.
      TakeParameterFile(configFile, texts, parameterOptions, sweepText);
    } catch (const SimulationError& error) {
      std::cerr << program << ": --config: " << error.what() << '\n';
      parsed.exitStatus = ExitBadInput;
      return parsed;
    }
  }
  options.generator = *GeneratorNamed(texts.run["generator"]);
  // The dereference holds because AddChoice refused any name not in `searches`.
  options.search = *Chosen(searches, searchText);
  const bool seedGiven = parameterOptions.at("seed")->count() > 0;
  // A file's seed goes with its generator: under --generator lcg it is left
  // out, and with the file's own lcg it was refused.
  if (!seedGiven && options.generator == Generator::Lcg) texts.run["seed"] = "0";
  // Only a typed seed is tested against the generator; the seed set just above is not.
  const std::optional<std::string> seedText = seedGiven ? std::optional(texts.run["seed"]) : std::nullopt;
  if (const std::optional<std::string> clash = GeneratorClash(options.generator, seedText, options.search)) {
    std::cerr << program << ": " << *clash << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  if (!sweepText.empty()) options.sweep = ParseSweep(sweepText);
  options.holdDensity = !holdText.empty();
  if (const std::optional<std::string> clash = SweepClash(options, parameterOptions)) {
    std::cerr << program << ": " << *clash << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  // The run-file name is checked even when --hdf5 was not given, in which case the name is empty.
  if (const std::optional<std::string> fault = FaultOfRunFileName(options.hdf5File)) {
    std::cerr << program << ": --hdf5 " << options.hdf5File << ": " << *fault << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  if (const std::optional<std::string> clash = SameDestination(options)) {
    std::cerr << program << ": " << *clash << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  // These references point into the map; they remain valid and are used again in the path-range
  // message below.
  const std::string& pathsText = texts.run["paths"];
  const std::string& firstPathText = texts.run["first_path"];
  options.paths = *PathCount(pathsText);
  for (const std::string& text : texts.until) options.until.push_back(ParsePrecisionTarget(text));
  options.commandLine = CommandLineOf(argc, argv);
  options.firstPath = *PathNumber(firstPathText);
  options.seed = *Seed(texts.run["seed"]);
  options.maxScatterings = *ScatteringLimit(texts.run["max_scatterings"]);
  // hardware_concurrency may return 0, and the clamp turns that into 1. A machine with more cores
  // than MaxThreads gets MaxThreads threads.
  options.threads =
      threadsText.empty()
          ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MaxThreads)))
          : *ThreadCount(threadsText);
  Parameters given;
  // Every text in `run` is offered to ConvertSourceOrAbsorption, which builds up the source and
  // the absorption in `given`; only those two members are kept.
  for (const auto& [key, text] : texts.run) ConvertSourceOrAbsorption(key, text, given);
  options.source = given.source;
  options.absorption = given.absorption;
  // The range fault is reported with both texts exactly as given, so the user sees which pair of
  // values failed.
  if (const std::optional<std::string> fault = FaultOfPathRange(options.firstPath, options.paths)) {
    std::cerr << program << ": --first-path " << firstPathText << " --paths " << pathsText << ": " << *fault << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  // Reaching this line is the only way `run` becomes true.
  parsed.run = true;
  return parsed;
}

std::string OptionsOf(ParameterField field, const ParameterTexts& texts) {
  std::string options;
  // The texts are copied because SetUpText takes a non-const reference.
  ParameterTexts given = texts;
  for (const ParameterInfo& parameter : ParameterList()) {
    if (parameter.field != field) continue;
    // Each field parameter becomes "--option text" and the results are joined by spaces, e.g.
    // "--xd 0 --yd 0 --zd 0". This relies on SetUpText finding a text for every parameter that has
    // a field.
    options += (options.empty() ? "" : " ") + OptionName(parameter) + " " + *SetUpText(given, parameter);
  }
  return options;
}

}  // namespace photonsim::batch
