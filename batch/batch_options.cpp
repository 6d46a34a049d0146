#include "batch/batch_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "simulation/run.h"

namespace photonsim::batch {
namespace {

constexpr std::int64_t MaxPaths = std::numeric_limits<std::int64_t>::max();

template <typename Number>
std::optional<Number> WholeNumber(const std::string& text, Number least) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < least) return std::nullopt;
  return number;
}

std::optional<std::int64_t> PathCount(const std::string& text) { return WholeNumber<std::int64_t>(text, 1); }
std::optional<std::int64_t> PathNumber(const std::string& text) { return WholeNumber<std::int64_t>(text, 0); }
std::optional<std::uint64_t> Seed(const std::string& text) { return WholeNumber<std::uint64_t>(text, 0); }

// Refuses a text `read` gives nothing for: "'TEXT' is not `what`".
template <typename Read>
CLI::Validator Readable(Read read, const std::string& what) {
  return CLI::Validator(
      [read, what](const std::string& text) { return read(text) ? std::string() : "'" + text + "' is not " + what; },
      "");
}

void AddParameterOptions(CLI::App& app, ParameterTexts& texts) {
  const auto field = [&app](const char* name, std::string& text, const char* what) {
    app.add_option(name, text, what)->default_str(text)->type_name("TEXT");
  };
  field("--scatterers", texts.scatterers, "Number of scatterers (\"# of Scatterer\"), from 0 to 1000000");
  field("--radius", texts.radius, "Radius shared by all scatterers (\"Radiu of Scatterer\"), 0 or more");
  field("--lx", texts.lx, "Cavity size along x (\"Lx:\"), above 0");
  field("--ly", texts.ly, "Cavity size along y (\"Ly :\"), above 0");
  field("--l", texts.l, "Cavity size along z, the transport axis (\"L :\"), above 0");
  field("--xd", texts.xd,
        "Photon direction, x component (\"XD:\"); used as given, not normalised, and not of length 0");
  field("--yd", texts.yd, "Photon direction, y component (\"YD:\")");
  field("--zd", texts.zd, "Photon direction, z component (\"ZD:\")");
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& program) {
  ParsedCommandLine parsed;
  BatchOptions& options = parsed.options;
  CLI::App app{
      "Traces photon paths through random media of spheres, as the window's automatic run does, and "
      "reports the statistics. Path k (from 0) is set up as the (k+1)-th Initial after a fresh start: "
      "the same media, paths and histogram, without a window.",
      program};
  AddParameterOptions(app, options.texts);
  std::string pathsText = std::to_string(options.paths);
  app.add_option("--paths", pathsText,
                 "Number of paths to trace; K paths give the histogram of an "
                 "automatic run with \"Number of Monto Carlo Step\" K - 1")
      ->default_str(pathsText)
      ->type_name("K")
      ->check(Readable(PathCount, "a number of paths from 1 to " + std::to_string(MaxPaths)));
  std::string firstPathText = "0";
  app.add_option("--first-path", firstPathText,
                 "Number of the first path traced: the run traces paths F to F + K - 1, each exactly as in a "
                 "run from path 0 (for slices of one long run)")
      ->default_str(firstPathText)
      ->type_name("F")
      ->check(Readable(PathNumber, "a path number from 0 to " + std::to_string(MaxPaths)));
  options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  app.add_option("--threads", options.threads, "Trace paths on T threads; the results are the same for any T")
      ->default_str("all cores")
      ->type_name("T")
      ->check(CLI::Range(1, MaxThreads));
  const std::map<std::string, SearchMethod> searches = {{"grid", SearchMethod::Grid},
                                                        {"brute", SearchMethod::BruteForce}};
  app.add_option("--search", options.search,
                 "How the nearest scatterer is found: grid (a uniform grid over each medium) or brute "
                 "(every scatterer tested); both give the same results")
      ->default_str("grid")
      ->type_name("grid|brute")
      ->transform(CLI::CheckedTransformer(searches));
  const std::map<std::string, Generator> generators = {{"lcg", Generator::Lcg}, {"philox", Generator::Philox}};
  app.add_option("--generator", options.generator,
                 "Where the media come from: lcg (the window's generator; its period of 2^32 draws repeats the "
                 "media after 2^32 / (3 N) paths) or philox (Philox4x32-10: path k's medium depends only on the "
                 "seed and k, and never repeats)")
      ->default_str("lcg")
      ->type_name("lcg|philox")
      ->transform(CLI::CheckedTransformer(generators));
  std::string seedText = "0";
  CLI::Option* seed = app.add_option("--seed", seedText, "Philox's key, from 0 to 2^64 - 1")
                          ->default_str(seedText)
                          ->type_name("S")
                          ->check(Readable(Seed, "a seed from 0 to 2^64 - 1"));
  app.add_option("--histogram", options.histogramFile,
                 "Write the flight-time histogram as CSV (bin,from,to,count) to FILE; - for standard output")
      ->type_name("FILE");
  app.add_option("--per-path", options.perPathFile,
                 "Write one CSV row per path (path,length,scatterings,x,y,z,walls,dx,dy,dz: the end "
                 "point, the walls it lies on and the final direction) to FILE; - for standard output")
      ->type_name("FILE");
  app.footer(
      "Parameter texts are converted as the set-up page converts them. When a CSV goes to standard "
      "output, the summary goes to standard error. Exit status: 0 done, 1 the run failed, 2 bad input "
      "(including values that describe no medium).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    parsed.exitStatus = app.exit(help);
    return parsed;
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  if (seed->count() > 0 && options.generator != Generator::Philox) {
    std::cerr << "--seed needs --generator philox: the lcg generator always starts afresh\n";
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  if (!options.perPathFile.empty() && options.perPathFile == options.histogramFile) {
    std::cerr << "--per-path and --histogram name the same destination: " << options.perPathFile << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  options.paths = *PathCount(pathsText);
  options.firstPath = *PathNumber(firstPathText);
  options.seed = *Seed(seedText);
  if (options.firstPath > MaxPaths - options.paths) {
    std::cerr << "--first-path " << firstPathText << " --paths " << pathsText << ": the last path's number would pass "
              << MaxPaths << '\n';
    parsed.exitStatus = ExitBadInput;
    return parsed;
  }
  parsed.run = true;
  return parsed;
}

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
    case ParameterField::Direction:
      break;
  }
  return "--xd " + texts.xd + " --yd " + texts.yd + " --zd " + texts.zd;
}

}  // namespace photonsim::batch
