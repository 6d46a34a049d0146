// What a run file says of its run, apart from the HDF5 that writes it: the
// same in a build without HDF5.
#include <cstdint>
#include <fstream>
#include <string_view>
#include <utility>

#include "simulation/config/parameter_file.h"
#include "simulation/files/run_file.h"
#include "simulation/files/version.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

namespace photonsim {
namespace {

// The first bytes of every HDF5 file that starts at offset 0, as this program's do.
constexpr std::string_view Hdf5Signature = "\x89HDF\r\n\x1a\n";

// Whether `start` holds what follows the signature in an HDF5 file's
// superblock: its version, then the sizes of offsets and lengths.
bool SuperblockFollows(std::string_view start) {
  // At least 16 bytes are needed: the signature's 8 plus the ones tested below. Byte 8 is taken as
  // the superblock version.
  if (start.size() < 16) return false;
  const auto byte = [start](std::size_t i) { return static_cast<std::uint8_t>(start[i]); };
  const auto size = [&byte](std::size_t i) { return byte(i) == 2 || byte(i) == 4 || byte(i) == 8; };
  // Versions 0 and 1 are checked for sizes at bytes 13 and 14, and versions 2 and 3 at bytes 9 and
  // 10. Each size must be 2, 4 or 8, and any version above 3 is not recognised.
  if (byte(8) <= 1) return size(13) && size(14);
  return byte(8) <= 3 && size(9) && size(10);
}

// A file of bytes no parameter file holds: what it is.
SimulationError BinaryFileFault(const std::string& name, std::string_view text) {
  // The file counts as damaged when bytes 1–3 or bytes 4–7 still match the signature's, or when
  // the bytes after it look like a superblock although all of the first eight were overwritten. A
  // text shorter than the signature can only match through the first test.
  const std::string_view start = text.substr(0, Hdf5Signature.size());
  const bool partly = start.substr(1, 3) == Hdf5Signature.substr(1, 3) ||
                      (text.size() >= Hdf5Signature.size() && text.substr(4, 4) == Hdf5Signature.substr(4));
  // A damaged file gets instructions to write the signature back; any other binary file is
  // reported as plain binary data.
  if (partly || SuperblockFollows(text)) {
    return SimulationError("'" + name +
                           "' is a damaged HDF5 file: its first 8 bytes, the signature \\211HDF\\r\\n\\032\\n, are "
                           "overwritten, so it cannot be opened; if nothing else is damaged, writing them back "
                           "(printf '\\211HDF\\r\\n\\032\\n' | dd of='" +
                           name + "' conv=notrunc) makes it readable, else run the run again");
  }
  return SimulationError("'" + name +
                         "' holds binary data: it is neither a parameter file (TOML text) nor an HDF5 run file "
                         "(which starts with the signature \\211HDF\\r\\n\\032\\n)");
}

}  // namespace

// The three attributes every run file starts with, in this order; RunDescription appends the run's
// own attributes after them.
std::vector<Attribute> ProgramAttributes(const std::string& program, const std::string& commandLine) {
  return {{"program", program}, {"version", std::string(ProgramVersion())}, {"command_line", commandLine}};
}

std::vector<Attribute> RunDescription(const std::string& program, const std::string& commandLine,
                                      const Parameters& parameters, const RunOptions& run) {
  // The precision targets' texts are joined with single spaces, giving an empty string when no
  // target was given.
  std::string until;
  for (const PrecisionTarget& target : run.until) until += (until.empty() ? "" : " ") + target.text;
  const Vec3& direction = parameters.direction;
  // The entry point is computed from the source and the cavity, and only its x and y are stored.
  const Vec3 entry = EntryPoint(parameters.source, parameters.cavity);
  // Attributes are written in this list's order. The source's name is found by indexing
  // SourceNames with the kind's underlying value, and parameters_toml holds the text
  // ParameterFileText builds from the parameters and run options.
  std::vector<Attribute> description = ProgramAttributes(program, commandLine);
  description.insert(description.end(),
                     {{"scatterers", std::int64_t{parameters.scatterers}},
                      {"radius", parameters.radius},
                      {"lx", parameters.cavity.lx},
                      {"ly", parameters.cavity.ly},
                      {"l", parameters.cavity.l},
                      {"direction", std::vector<double>{direction.x, direction.y, direction.z}},
                      {"wall_reflection", parameters.cavity.wallReflection},
                      {"output_reflection", parameters.cavity.outputReflection},
                      {"first_path", run.first},
                      {"most_paths", run.count},
                      {"max_scatterings", std::int64_t{run.maxScatterings}},
                      {"search", std::string(run.search == SearchMethod::Grid ? "grid" : "brute")},
                      {"generator", std::string(GeneratorName(run.media.generator))},
                      {"seed", run.media.seed},
                      {"threads", std::int64_t{run.threads}},
                      {"until", until},
                      {"paths_between_precision_checks", PathsBetweenPrecisionChecks},
                      {"source", std::string(SourceNames[static_cast<std::size_t>(parameters.source.kind)])},
                      {"entry", std::vector<double>{entry.x, entry.y}},
                      {"beam_radius", parameters.source.beamRadius},
                      {"absorption", parameters.absorption.rate},
                      {"sphere_reflectivity", parameters.absorption.sphereReflectivity},
                      {"parameters_toml", ParameterFileText(parameters, run)}});
  return description;
}

// Each estimate adds two attributes, the mean and one named with "_standard_error" appended, so
// the three means give six and the five shares give ten.
std::vector<Attribute> SummaryAttributes(const RunSummary& summary, double elapsedSeconds) {
  std::vector<Attribute> figures = {{"paths", summary.paths},
                                    {"trapped", summary.trapped},
                                    {"trapped_share", TrappedShare(summary)},
                                    {"paths_reaching_wall", PathsReachingWall(summary)}};
  const std::pair<const char*, Estimate> means[] = {{"mean_path_length", MeanPathLength(summary)},
                                                    {"mean_scatterings", MeanScatterings(summary)},
                                                    {"mean_free_path", MeanFreePath(summary)}};
  for (const auto& [name, estimate] : means) {
    figures.push_back({name, estimate.mean});
    figures.push_back({std::string(name) + "_standard_error", estimate.standardError});
  }
  const std::pair<const char*, const ShareSums*> shares[] = {{"transmitted", &summary.transmitted},
                                                             {"reflected", &summary.reflected},
                                                             {"lost", &summary.lost},
                                                             {"cut_off", &summary.cutOff},
                                                             {"absorbed", &summary.absorbed}};
  for (const auto& [name, sums] : shares) {
    const Estimate share = MeanShare(summary, *sums);
    figures.push_back({"mean_" + std::string(name) + "_share", share.mean});
    figures.push_back({"mean_" + std::string(name) + "_share_standard_error", share.standardError});
  }
  figures.push_back({"ended_on_wall", std::vector<std::int64_t>(summary.endsOnWall.begin(), summary.endsOnWall.end())});
  figures.push_back({"ended_on_no_wall", summary.endsOnNoWall});
  figures.push_back({"unbinned", summary.unbinned});
  figures.push_back({"elapsed_seconds", elapsedSeconds});
  // Without a positive elapsed time the rate is 0 rather than a division by zero.
  const double rate = elapsedSeconds > 0 ? static_cast<double>(summary.paths) / elapsedSeconds : 0.0;
  figures.push_back({"paths_per_second", rate});
  return figures;
}

// Only the exact name "-" is refused; "./-" passes and names a file. Every other name gives
// nullopt.
std::optional<std::string> FaultOfRunFileName(const std::string& name) {
  if (name != "-") return std::nullopt;
  return "HDF5 needs a file, which it writes out of order: '-' names standard output, which cannot take it; name a "
         "file (./- for one called -)";
}

// The stream is only good when all 8 bytes were read. A missing file, or one shorter than the
// signature, therefore falls through to ReadWholeFile.
std::string ParameterFileTextOf(const std::string& name) {
  // A run file may be large: only its first bytes are read to tell.
  std::ifstream file(name, std::ios::binary);
  std::string start(Hdf5Signature.size(), '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  // A signature match hands the file to ParametersTomlOf; in a build without HDF5 that call
  // throws, saying the build cannot read run files.
  if (file && start == Hdf5Signature) return ParametersTomlOf(name);
  std::string text = ReadWholeFile(name);
  // TOML is text: a byte 0 is never in a parameter file.
  if (text.find('\0') != std::string::npos) throw BinaryFileFault(name, text);
  return text;
}

}  // namespace photonsim
