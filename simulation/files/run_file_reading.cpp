/*
 * Reads back the parameters a run was made with, as the text of the root attribute parameters_toml
 * of an HDF5 run file. ParametersTomlOf opens the file read-only and reads that attribute through
 * TextAttribute, which accepts only a scalar string of variable length. Each way the file can fall
 * short becomes a SimulationError that names the file and says what it is instead. A file that has
 * sweep_parameter but no parameters_toml is reported as a sweep, with its point count taken from
 * the length of sweep_values and its command line when one is stored.
 */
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

// The text of a scalar attribute of variable length, or none.
std::optional<std::string> TextAttribute(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) return std::nullopt;
  const Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  // When the attribute failed to open, the invalid id stands in for the type and the space, so no
  // call is made on a bad handle and the check below rejects it.
  const Handle type(attribute.get() < 0 ? H5I_INVALID_HID : H5Aget_type(attribute.get()), H5Tclose);
  const Handle space(attribute.get() < 0 ? H5I_INVALID_HID : H5Aget_space(attribute.get()), H5Sclose);
  // A fixed-length string, a number or an array of strings all give none, just as a missing
  // attribute does.
  if (type.get() < 0 || space.get() < 0 || H5Tget_class(type.get()) != H5T_STRING ||
      H5Tis_variable_str(type.get()) <= 0 || H5Sget_simple_extent_type(space.get()) != H5S_SCALAR) {
    return std::nullopt;
  }
  // The memory type is a variable-length UTF-8 C string, so H5Aread hands back a char* that the
  // library allocated; it is copied and then released with H5free_memory.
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
  // A missing attribute, or one that cannot be opened, counts as 0.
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
  // With sweep_values holding 3 values this reads "3 runs, in groups point_0 to point_2"; with
  // none it still says point_0 rather than point_-1.
  return SimulationError("'" + name + "' holds a sweep of " + parameter + " (" + std::to_string(points) +
                         " runs, in groups point_0 to point_" + std::to_string(points > 0 ? points - 1 : 0) +
                         "), not one run: run it again with its command line" +
                         (commandLine ? ", " + *commandLine : std::string()) +
                         ", or take a point's parameters from its group's attribute parameters_toml");
}

}  // namespace

std::string ParametersTomlOf(const std::string& name) {
  SilenceLibraryMessages();
  const auto fault = [&name](const std::string& why) { return SimulationError("'" + name + "' " + why); };
  const Handle file(H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (file.get() < 0) throw fault("cannot be opened as an HDF5 file: it is truncated or damaged");
  // The sweep check comes only after parameters_toml is found missing, so a file that has both is
  // read as a single run.
  if (H5Aexists(file.get(), "parameters_toml") <= 0) {
    if (const std::optional<std::string> parameter = TextAttribute(file.get(), "sweep_parameter")) {
      throw SweepFileFault(name, file.get(), *parameter);
    }
    throw fault("holds no attribute parameters_toml: it is an HDF5 file, but not a run file of this program");
  }
  std::optional<std::string> toml = TextAttribute(file.get(), "parameters_toml");
  // The attribute exists here, so failing to read it means the wrong type or shape, which is
  // reported apart from a missing one.
  if (!toml) throw fault("has an attribute parameters_toml that is not one readable text: the file is damaged");
  return *std::move(toml);
}

}  // namespace photonsim
