#include "batch/batch_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace photonsim::batch {
namespace {

void AddParameterOptions(CLI::App& app, ParameterTexts& texts) {
  const auto field = [&app](const char* name, std::string& text, const char* what) {
    app.add_option(name, text, what)->default_str(text)->type_name("TEXT");
  };
  field("--scatterers", texts.scatterers, "Number of scatterers (\"# of Scatterer\"), at most 1000000");
  field("--radius", texts.radius, "Radius shared by all scatterers (\"Radiu of Scatterer\")");
  field("--lx", texts.lx, "Cavity size along x (\"Lx:\")");
  field("--ly", texts.ly, "Cavity size along y (\"Ly :\")");
  field("--l", texts.l, "Cavity size along z, the transport axis (\"L :\")");
  field("--xd", texts.xd, "Photon direction, x component (\"XD:\"); used as given, not normalised");
  field("--yd", texts.yd, "Photon direction, y component (\"YD:\")");
  field("--zd", texts.zd, "Photon direction, z component (\"ZD:\")");
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  BatchOptions& options = parsed.options;
  CLI::App app{
      "Traces photon paths through random media of spheres, as the window's automatic run does, and "
      "reports the statistics. Path k (from 0) is set up as the (k+1)-th Initial after a fresh start: "
      "the same media, paths and histogram, without a window.",
      "photonsim-batch"};
  AddParameterOptions(app, options.texts);
  app.add_option("--paths", options.paths, "Number of paths to trace; K paths give the histogram of an "
                                           "automatic run with \"Number of Monto Carlo Step\" K - 1")
      ->default_str(std::to_string(options.paths))
      ->check(CLI::PositiveNumber);
  app.add_option("--histogram", options.histogramFile,
                 "Write the flight-time histogram as CSV (bin,from,to,count) to FILE; - for standard output")
      ->type_name("FILE");
  app.add_option("--per-path", options.perPathFile,
                 "Write one CSV row per path (path,length,scatterings,x,y,z,walls) to FILE; - for standard "
                 "output")
      ->type_name("FILE");
  app.footer(
      "Parameter texts are converted as the set-up page converts them. When a CSV goes to standard "
      "output, the summary goes to standard error. Exit status: 0 done, 1 the run failed, 2 bad input.");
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
  parsed.run = true;
  return parsed;
}

}  // namespace photonsim::batch
