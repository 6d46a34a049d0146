#include <hdf5.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "simulation/config/parameter_file.h"
#include "simulation/files/hdf5_handle.h"
#include "simulation/files/run_file.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// The first bytes of every HDF5 file that starts at offset 0, as this program's do.
constexpr std::string_view Hdf5Signature = "\x89HDF\r\n\x1a\n";

// The text of a scalar attribute of variable length, or none.
std::optional<std::string> TextAttribute(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) return std::nullopt;
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  const Handle type(attribute.get() < 0 ? H5I_INVALID_HID : H5Aget_type(attribute.get()), H5Tclose);
  const Handle space(attribute.get() < 0 ? H5I_INVALID_HID : H5Aget_space(attribute.get()), H5Sclose);
  if (type.get() < 0 || space.get() < 0 || H5Tget_class(type.get()) != H5T_STRING ||
      H5Tis_variable_str(type.get()) <= 0 || H5Sget_simple_extent_type(space.get()) != H5S_SCALAR) {
    return std::nullopt;
  }
  const Handle text(H5Tcopy(H5T_C_S1), H5Tclose);
  if (text.get() < 0 || H5Tset_size(text.get(), H5T_VARIABLE) < 0 || H5Tset_cset(text.get(), H5T_CSET_UTF8) < 0) {
    return std::nullopt;
  }
  char* value = nullptr;
  if (H5Aread(attribute.get(), text.get(), &value) < 0 || value == nullptr) return std::nullopt;
  std::string read(value);
  H5free_memory(value);
  return read;
}

// How many values an attribute holds, or 0 without it.
hssize_t AttributeLength(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) return 0;
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  const Handle space(attribute.get() < 0 ? H5I_INVALID_HID : H5Aget_space(attribute.get()), H5Sclose);
  return space.get() < 0 ? 0 : H5Sget_simple_extent_npoints(space.get());
}

// A sweep's file holds a run a point, in groups point_0, point_1, ...: what
// it is, and how to run or read it instead.
SimulationError SweepFileFault(const std::string& name, hid_t file, const std::string& parameter) {
  const hssize_t points = AttributeLength(file, "sweep_values");
  const std::optional<std::string> commandLine = TextAttribute(file, "command_line");
  return SimulationError("'" + name + "' holds a sweep of " + parameter + " (" + std::to_string(points) +
                         " runs, in groups point_0 to point_" + std::to_string(points > 0 ? points - 1 : 0) +
                         "), not one run: run it again with its command line" +
                         (commandLine ? ", " + *commandLine : std::string()) +
                         ", or take a point's parameters from its group's attribute parameters_toml");
}

std::string ParametersTomlOf(const std::string& name) {
  SilenceLibraryMessages();
  const auto fault = [&name](const std::string& why) { return SimulationError("'" + name + "' " + why); };
  const Handle file(H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (file.get() < 0) throw fault("cannot be opened as an HDF5 file: it is truncated or damaged");
  if (H5Aexists(file.get(), "parameters_toml") <= 0) {
    if (const std::optional<std::string> parameter = TextAttribute(file.get(), "sweep_parameter")) {
      throw SweepFileFault(name, file.get(), *parameter);
    }
    throw fault("holds no attribute parameters_toml: it is an HDF5 file, but not a run file of this program");
  }
  std::optional<std::string> toml = TextAttribute(file.get(), "parameters_toml");
  if (!toml) throw fault("has an attribute parameters_toml that is not one readable text: the file is damaged");
  return *std::move(toml);
}

// Whether `start` holds what follows the signature in an HDF5 file's
// superblock: its version, then the sizes of offsets and lengths.
bool SuperblockFollows(std::string_view start) {
  if (start.size() < 16) return false;
  const auto byte = [start](std::size_t i) { return static_cast<std::uint8_t>(start[i]); };
  const auto size = [&byte](std::size_t i) { return byte(i) == 2 || byte(i) == 4 || byte(i) == 8; };
  if (byte(8) <= 1) return size(13) && size(14);
  return byte(8) <= 3 && size(9) && size(10);
}

// A file of bytes no parameter file holds: what it is.
SimulationError BinaryFileFault(const std::string& name, std::string_view text) {
  const std::string_view start = text.substr(0, Hdf5Signature.size());
  const bool partly = start.substr(1, 3) == Hdf5Signature.substr(1, 3) || text.substr(4, 4) == Hdf5Signature.substr(4);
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

std::optional<std::string> FaultOfRunFileName(const std::string& name) {
  if (name != "-") return std::nullopt;
  return "HDF5 needs a file, which it writes out of order: '-' names standard output, which cannot take it; name a "
         "file (./- for one called -)";
}

std::string ParameterFileTextOf(const std::string& name) {
  // A run file may be large: only its first bytes are read to tell.
  std::ifstream file(name, std::ios::binary);
  std::string start(Hdf5Signature.size(), '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  if (file && start == Hdf5Signature) return ParametersTomlOf(name);
  std::string text = ReadWholeFile(name);
  // TOML is text: a byte 0 is never in a parameter file.
  if (text.find('\0') != std::string::npos) throw BinaryFileFault(name, text);
  return text;
}

}  // namespace photonsim
