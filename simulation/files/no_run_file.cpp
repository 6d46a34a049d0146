// Run files in a build without HDF5 (PHOTONSIM_HDF5=OFF), as for a processor
// whose HDF5 library is not at hand: neither written nor read, refused before
// any path is traced.
#include "simulation/files/run_file.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

SimulationError NoRunFiles(const std::string& name) {
  return SimulationError("'" + name +
                         "': this build has no HDF5 (PHOTONSIM_HDF5=OFF), so it neither writes nor reads run files; "
                         "the CSV outputs hold the same results");
}

}  // namespace

// Never made: every constructor throws, so the members below are never called.
class RunFile::Table {};

RunFile::RunFile(const std::string& name) : name_(name) { throw NoRunFiles(name); }
RunFile::RunFile(SharedRunFile& file, const std::string&) : name_(file.name_) { throw NoRunFiles(file.name_); }
RunFile::~RunFile() = default;
void RunFile::Create(const std::vector<Attribute>&, const Cavity&, bool) {}
void RunFile::Add(const PathRecord&) {}
void RunFile::Finish(const FaceHistograms&, double, const std::vector<Attribute>&, const RunStatus&) {}

SharedRunFile::SharedRunFile(const std::string& name) : name_(name) { throw NoRunFiles(name); }
SharedRunFile::~SharedRunFile() = default;
void SharedRunFile::Create(const std::vector<Attribute>&) {}
void SharedRunFile::Finish(const std::string&, const std::vector<Column>&, const RunStatus&) {}

std::string ParametersTomlOf(const std::string& name) { throw NoRunFiles(name); }

}  // namespace photonsim
