/*
 * Writes a run's results as an HDF5 file: a file of its own for one RunFile, or a group inside a
 * SharedRunFile when several runs share one. Create writes the description and a "running" status
 * and sets up column Tables. Add buffers each path record into them, writing a chunk of rows
 * whenever one fills, and Finish writes the remaining rows, the histograms, the summary and the
 * final status, then closes the file under its name. Every library call goes through Writing,
 * which throws a SimulationError; Fail keeps the message so later calls refuse with it, and a
 * destructor that finds the file unfinished removes it.
 */
#include "simulation/files/run_file.h"

#include <hdf5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "simulation/config/parameter_file.h"
#include "simulation/files/hdf5_handle.h"
#include "simulation/files/version.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/source.h"

namespace photonsim {
namespace {

// Rows a chunk holds: large enough that compression pays, small enough that
// a stopped run loses little.
constexpr hsize_t ChunkRows = 8192;
constexpr unsigned DeflateLevel = 1;  // most of the gain, at the least cost

// A file whose close failed (a full disk) stays half open in the library,
// which crashes closing it again when the process exits: the library is
// left to the operating system, once every file is closed or abandoned.
void KeepLibraryOutOfExit() {
  // A function-local static initialised by a comma expression, so H5dont_atexit runs once per
  // process however many files are created. The language guarantees that first initialisation
  // happens once even when threads reach it together.
  static const bool once = (H5dont_atexit(), true);
  (void)once;
}

// The system's reason for the last failure, when the library left one.
std::string Reason(int error) { return error != 0 ? std::strerror(error) : "the HDF5 library could not write it"; }

// Runs a library call; throws naming the file when it fails.
class Writing {
 public:
  // The name is copied, so messages can still name the file after the caller's string is gone.
  explicit Writing(const std::string& name) : name_(name) {}
  template <typename Result>
  Result operator()(Result result) const {
    // Any negative library return counts as failure, for ids and status codes alike. errno is read
    // at the throw, which is why callers set it to 0 before writing, so that Reason does not
    // report a stale cause.
    if (result < 0) throw SimulationError("cannot write '" + name_ + "': " + Reason(errno));
    return result;
  }
  // The id is wrapped in a Handle only after the check passes, so a failed call leaves no handle
  // to close.
  Handle operator()(hid_t id, herr_t (*close)(hid_t)) const { return Handle((*this)(id), close); }

 private:
  std::string name_;
};

// A variable-length UTF-8 string type, so the attribute takes a pointer to each C string;
// WriteAttribute is therefore given &text.
Handle StringType(const Writing& check) {
  Handle type = check(H5Tcopy(H5T_C_S1), H5Tclose);
  check(H5Tset_size(type.get(), H5T_VARIABLE));
  check(H5Tset_cset(type.get(), H5T_CSET_UTF8));
  return type;
}

// `scalar` selects a scalar space for single values or a one-dimensional space of `count` for
// arrays; `count` is unused for scalars. The space and attribute handles close on return, after
// the write.
template <typename Value>
void WriteAttribute(hid_t object, const std::string& name, hid_t type, const Value* values, hsize_t count, bool scalar,
                    const Writing& check) {
  Handle space =
      scalar ? check(H5Screate(H5S_SCALAR), H5Sclose) : check(H5Screate_simple(1, &count, nullptr), H5Sclose);
  Handle attribute = check(H5Acreate2(object, name.c_str(), type, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
  check(H5Awrite(attribute.get(), type, values));
}

void WriteAttribute(hid_t object, const Attribute& attribute, const Writing& check) {
  const std::string& name = attribute.name;
  // Each alternative of the attribute's value maps to a native library type. The final branch
  // writes doubles, which the direction and entry vectors use.
  std::visit(
      [&](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::int64_t>) {
          WriteAttribute(object, name, H5T_NATIVE_INT64, &value, 1, true, check);
        } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
          WriteAttribute(object, name, H5T_NATIVE_UINT64, &value, 1, true, check);
        } else if constexpr (std::is_same_v<Value, double>) {
          WriteAttribute(object, name, H5T_NATIVE_DOUBLE, &value, 1, true, check);
        } else if constexpr (std::is_same_v<Value, std::string>) {
          const char* text = value.c_str();
          // The string type is made for each string attribute and closes when the statement ends,
          // after the write.
          WriteAttribute(object, name, StringType(check).get(), &text, 1, true, check);
        } else if constexpr (std::is_same_v<Value, std::vector<std::int64_t>>) {
          WriteAttribute(object, name, H5T_NATIVE_INT64, value.data(), value.size(), false, check);
        } else {
          WriteAttribute(object, name, H5T_NATIVE_DOUBLE, value.data(), value.size(), false, check);
        }
      },
      attribute.value);
}

// Attributes are written in the vector's order. A name already present makes H5Acreate2 fail,
// which is why Complete deletes "status" before writing it again.
void WriteAttributes(hid_t object, const std::vector<Attribute>& attributes, const Writing& check) {
  for (const Attribute& attribute : attributes) WriteAttribute(object, attribute, check);
}

// Each name's value is its position from 0, stored as int8. Append stores an outcome or face as
// its underlying value cast to int8, and the file reads it back through these names by position.
Handle EnumType(const std::vector<const char*>& names, const Writing& check) {
  Handle type = check(H5Tenum_create(H5T_NATIVE_INT8), H5Tclose);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto value = static_cast<std::int8_t>(i);
    check(H5Tenum_insert(type.get(), names[i], &value));
  }
  return type;
}

// A device (/dev/null, /dev/full) is written in place: it cannot be renamed onto.
bool IsDevice(const std::string& name) {
  // stat follows links. A name that does not exist yet fails stat and is treated as a file to be
  // created under a temporary name.
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

void RemoveRegularFile(const std::string& name) {
  struct stat status {};
  // Only a regular file is removed, so a directory at the name is left for H5Fcreate to refuse.
  if (stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) std::remove(name.c_str());
}

// What a file created with mode 0666 gets under the process's umask.
mode_t CreationMode() {
  // The umask can only be read by setting it, so it is set to 0 and then put straight back.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Where the file `name` is written until it is finished: a temporary name
// beside it, or the name itself for a device; throws SimulationError when
// it cannot be created.
std::string WrittenNameOf(const std::string& name) {
  // A device is written in place once write permission is checked. Anything else goes to a fresh
  // name "NAME.partial-XXXXXX" made by mkstemp beside it, so no half-written file appears under
  // NAME until CloseAndName renames it.
  if (IsDevice(name)) {
    if (access(name.c_str(), W_OK) != 0) throw SimulationError("cannot write '" + name + "': " + std::strerror(errno));
    return name;
  }
  std::string pattern = name + ".partial-XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) throw SimulationError("cannot write '" + name + "': " + std::strerror(errno));
  // mkstemp keeps the file to its owner; the finished file gets the usual permissions.
  fchmod(descriptor, CreationMode());
  // Only the name is needed: the descriptor is closed, and H5Fcreate truncates and reopens the
  // file by name.
  close(descriptor);
  return pattern;
}

// Creates the HDF5 file under `written`; throws SimulationError when it cannot.
hid_t CreateFile(const std::string& name, const std::string& written) {
  // An earlier run's file must not stand for this one's if this one leaves none.
  if (written != name) RemoveRegularFile(name);
  // errno is cleared so that Reason reports a system cause only when this call set one.
  errno = 0;
  const hid_t file = H5Fcreate(written.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (file < 0) throw SimulationError("cannot write '" + name + "': " + Reason(errno));
  return file;
}

// Closes the file and gives it its name; throws SimulationError, leaving no
// file, when either fails.
void CloseAndName(hid_t file, const std::string& name, const std::string& written) {
  // The file is closed first and renamed after. If either step fails, errno is saved before remove
  // can change it and the temporary file is deleted. A full disk failing H5Fclose, for example,
  // leaves neither NAME nor its .partial file.
  const herr_t closed = H5Fclose(file);
  if (closed < 0 || (written != name && std::rename(written.c_str(), name.c_str()) != 0)) {
    const int error = errno;
    if (written != name) std::remove(written.c_str());
    throw SimulationError("cannot write '" + name + "': " + Reason(error));
  }
}

// An unfinished file: closed, and what was written removed.
void Abandon(hid_t file, const std::string& name, const std::string& written) {
  // A failed close is ignored, since the file is removed anyway; a device keeps whatever was
  // written to it.
  if (file >= 0) H5Fclose(file);
  if (written != name) std::remove(written.c_str());
}

}  // namespace

// Columns of one table, kept a chunk at a time and appended to their
// datasets when the chunk is full.
class RunFile::Table {
 public:
  // `bytes` is the size of one value and a row holds `width` values, so a row of "end" takes 3 × 8
  // bytes.
  struct Column {
    const char* name;
    hid_t type;
    hsize_t width;  // 1, or 3 for points and directions
    std::size_t bytes;
    // Positions, directions and lengths are left as they are: deflating
    // their mantissas saved 12-25 % of their size at most of the writing's time.
    bool deflated = true;
  };

  // Each column gets a dataset that starts at 0 rows, has an unlimited first dimension and is
  // chunked ChunkRows rows at a time. Width-1 columns are one-dimensional and wider ones are rows
  // × width. Deflated columns are shuffled before compression, and every buffer reserves one
  // chunk's bytes.
  Table(hid_t group, std::vector<Column> columns, const Writing& check) : columns_(std::move(columns)), check_(check) {
    for (Column& column : columns_) {
      // The column keeps its own copy of a type made for it, such as an enumeration.
      types_.push_back(check(H5Tcopy(column.type), H5Tclose));
      // The column now refers to its own copy of the type, so an enumeration made in Create may
      // close before the table does.
      column.type = types_.back().get();
      const std::array<hsize_t, 2> start{0, column.width};
      const std::array<hsize_t, 2> most{H5S_UNLIMITED, column.width};
      const std::array<hsize_t, 2> chunk{ChunkRows, column.width};
      const int rank = column.width == 1 ? 1 : 2;
      Handle space = check(H5Screate_simple(rank, start.data(), most.data()), H5Sclose);
      Handle properties = check(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
      check(H5Pset_chunk(properties.get(), rank, chunk.data()));
      if (column.deflated) {
        check(H5Pset_shuffle(properties.get()));
        check(H5Pset_deflate(properties.get(), DeflateLevel));
      }
      datasets_.push_back(
          check(H5Dcreate2(group, column.name, column.type, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
                H5Dclose));
      buffers_.emplace_back();
      buffers_.back().reserve(ChunkRows * column.width * column.bytes);
    }
  }

  // Appends one value of `column`: its bytes, width values for wide ones.
  template <typename Value>
  void Put(std::size_t column, const Value* values) {
    // Bytes are copied as laid out in memory, so `values` must point at `width` contiguous values
    // of the column's type. For example, &record.end.x is read as x, y, z in one row.
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    buffers_[column].insert(buffers_[column].end(), bytes, bytes + sizeof(Value) * columns_[column].width);
  }

  // One row is complete: writes the chunk once full.
  void EndRow() {
    // Since the last row, every column must have received exactly one Put; otherwise the columns'
    // buffers fall out of step.
    if (++buffered_ == ChunkRows) Write();
  }

  void Write() {
    // With nothing buffered the extent is left alone, so a Write after a chunk was just written
    // adds nothing.
    if (buffered_ == 0) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) WriteColumn(i);
    // `rows_` counts the rows already in the datasets, which is the offset where the next chunk
    // starts.
    rows_ += buffered_;
    buffered_ = 0;
  }

 private:
  void WriteColumn(std::size_t i) {
    const Column& column = columns_[i];
    const hid_t dataset = datasets_[i].get();
    const int rank = column.width == 1 ? 1 : 2;
    // The dataset grows by the buffered rows, only those new rows are selected in the file space,
    // and the buffer is written into them. With 8192 rows written and 100 buffered, the extent
    // becomes 8292 and rows 8192–8291 are selected.
    const std::array<hsize_t, 2> size{rows_ + buffered_, column.width};
    check_(H5Dset_extent(dataset, size.data()));
    Handle file = check_(H5Dget_space(dataset), H5Sclose);
    const std::array<hsize_t, 2> start{rows_, 0};
    const std::array<hsize_t, 2> count{buffered_, column.width};
    check_(H5Sselect_hyperslab(file.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr));
    Handle memory = check_(H5Screate_simple(rank, count.data(), nullptr), H5Sclose);
    check_(H5Dwrite(dataset, column.type, memory.get(), file.get(), H5P_DEFAULT, buffers_[i].data()));
    // clear keeps the capacity reserved in the constructor for the next chunk.
    buffers_[i].clear();
  }

  std::vector<Column> columns_;
  // The owned type copies, kept open as long as the datasets written with them.
  std::vector<Handle> types_;
  std::vector<Handle> datasets_;
  std::vector<std::vector<unsigned char>> buffers_;
  // Rows held in the buffers and not yet written; after each EndRow this stays below ChunkRows.
  hsize_t buffered_ = 0;
  hsize_t rows_ = 0;
  Writing check_;
};

namespace {

// The enumerators are column indices, so their order must match the column lists given to each
// Table in Create.
enum PathColumn : std::size_t { PathNumber, Length, Scatterings, End, Direction, Walls, Bin, Outcome };
enum ShareColumn : std::size_t { Transmitted, Reflected, Lost, CutOff, Absorbed };
// ExitScatterings comes last, so it is index 7 exactly when that column is added for an absorbing
// run.
enum ExitColumn : std::size_t {
  ExitPath,
  ExitFace,
  ExitPoint,
  ExitDirection,
  ExitLength,
  ExitShare,
  ExitBin,
  ExitScatterings
};

// The walls a path ended on, a bit each in MarkedWalls' order.
std::uint8_t WallBits(const WallMarks& marks) {
  // For example, marks on the first and third walls in MarkedWalls' order give bits 0 and 2, the
  // value 5.
  const std::array<bool, WallCount> set = MarkedWalls(marks);
  std::uint8_t bits = 0;
  for (std::size_t wall = 0; wall < set.size(); ++wall) bits |= static_cast<std::uint8_t>(set[wall] ? 1u << wall : 0u);
  return bits;
}

Handle CreateGroup(hid_t file, const char* name, const Writing& check) {
  return check(H5Gcreate2(file, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
}

void WriteDataset(hid_t group, const char* name, const double* values, hsize_t count, const Writing& check) {
  Handle space = check(H5Screate_simple(1, &count, nullptr), H5Sclose);
  Handle dataset =
      check(H5Dcreate2(group, name, H5T_NATIVE_DOUBLE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Dclose);
  check(H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values));
}

// The positions in these lists are the stored int8 values, matching how Append casts outcomes and
// faces.
const std::vector<const char*> OutcomeNames = {"wall", "trapped", "cutoff"};
const std::vector<const char*> FaceNames = {"output", "incident", "x0", "xL", "y0", "yL", "none"};

}  // namespace

// WrittenNameOf runs in the constructor, so a name that cannot be written is refused before
// Create; the HDF5 file itself is created only in Create.
RunFile::RunFile(const std::string& name) : name_(name), written_(WrittenNameOf(name)) {}

// A run in a shared file uses the shared file's name for both names, so its destructor never
// removes a file; its group is created in Create.
RunFile::RunFile(SharedRunFile& file, const std::string& group)
    : name_(file.name_), written_(file.name_), shared_(&file), group_(group) {}

// Any failure while creating is recorded through Fail before it is rethrown, so later Add and
// Finish calls refuse with the same message.
void RunFile::Create(const std::vector<Attribute>& description, const Cavity& cavity, bool absorbs) {
  KeepLibraryOutOfExit();
  SilenceLibraryMessages();
  const Writing check(name_);
  try {
    // `file_` holds either the file's id or, in a shared file, the new group's id; every later
    // write goes under it.
    file_ = shared_ ? check(H5Gcreate2(shared_->file_, group_.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT))
                    : CreateFile(name_, written_);
    WriteAttributes(file_, description, check);
    WriteAttributes(file_, {{"status", std::string("running")}}, check);
    Handle outcome = EnumType(OutcomeNames, check);
    Handle face = EnumType(FaceNames, check);
    Handle paths = CreateGroup(file_, "paths", check);
    WriteAttributes(paths.get(),
                    {{"walls", std::string("a bit each, from bit 0: output (z = L), incident (z = 0), x0, xL, y0, yL")},
                     {"bin", std::string("the histogram bin of the last exit, from 0, between edges bin and bin + 1 of "
                                         "histogram/bin_edges, or -1 for none")}},
                    check);
    // These columns must follow PathColumn's order.
    paths_ = std::make_unique<Table>(paths.get(),
                                     std::vector<Table::Column>{{"path", H5T_NATIVE_INT64, 1, 8},
                                                                {"length", H5T_NATIVE_DOUBLE, 1, 8, false},
                                                                {"scatterings", H5T_NATIVE_INT32, 1, 4},
                                                                {"end", H5T_NATIVE_DOUBLE, 3, 8, false},
                                                                {"direction", H5T_NATIVE_DOUBLE, 3, 8, false},
                                                                {"walls", H5T_NATIVE_UINT8, 1, 1},
                                                                {"bin", H5T_NATIVE_INT32, 1, 4},
                                                                {"outcome", outcome.get(), 1, 1}},
                                     check);
    // With walls that reflect nothing and no absorption every path leaves
    // whole where it ends: the shares and the exits would repeat the table.
    if (!(cavity.wallReflection > 0 || cavity.outputReflection > 0 || absorbs)) return;
    // The absorbed shares and the exits' scatterings only for a run that
    // absorbs: without absorption every other file stays as it was.
    absorbs_ = absorbs;
    // Reached only when some wall reflects or the run absorbs. Otherwise shares_ and exits_ stay
    // null, which Append and Complete both test.
    std::vector<Table::Column> shareColumns = {{"transmitted", H5T_NATIVE_DOUBLE, 1, 8},
                                               {"reflected", H5T_NATIVE_DOUBLE, 1, 8},
                                               {"lost", H5T_NATIVE_DOUBLE, 1, 8},
                                               {"cut_off", H5T_NATIVE_DOUBLE, 1, 8}};
    if (absorbs) shareColumns.push_back({"absorbed", H5T_NATIVE_DOUBLE, 1, 8});
    // The shares go into the "paths" group, one row per path beside the path columns.
    shares_ = std::make_unique<Table>(paths.get(), shareColumns, check);
    Handle exits = CreateGroup(file_, "exits", check);
    // These columns must follow ExitColumn's order. Exits get one row per exit, so a path has any
    // number of rows, linked by the path column.
    std::vector<Table::Column> exitColumns = {{"path", H5T_NATIVE_INT64, 1, 8},
                                              {"face", face.get(), 1, 1},
                                              {"point", H5T_NATIVE_DOUBLE, 3, 8, false},
                                              {"direction", H5T_NATIVE_DOUBLE, 3, 8, false},
                                              {"length", H5T_NATIVE_DOUBLE, 1, 8, false},
                                              {"share", H5T_NATIVE_DOUBLE, 1, 8},
                                              {"bin", H5T_NATIVE_INT32, 1, 4}};
    if (absorbs) exitColumns.push_back({"scatterings", H5T_NATIVE_INT32, 1, 4});
    exits_ = std::make_unique<Table>(exits.get(), exitColumns, check);
  } catch (const SimulationError& error) {
    // With the failure recorded and rethrown, the destructor finds the file unfinished and removes
    // it.
    Fail(error.what());
    throw;
  }
}

// The tables are released first so their datasets and types close before the file. A shared run
// only closes its group, leaving the file to its SharedRunFile.
RunFile::~RunFile() {
  if (finished_) return;
  paths_.reset();
  shares_.reset();
  exits_.reset();
  if (!shared_) {
    Abandon(file_, name_, written_);
    return;
  }
  // A negative id means no group was opened.
  if (file_ >= 0) H5Gclose(file_);
}

// The shared file keeps the first failure among its runs, so its own Finish refuses with that
// message.
void RunFile::Fail(const std::string& message) {
  failure_ = message;
  if (shared_ && !shared_->failure_) shared_->failure_ = message;
}

void RunFile::Add(const PathRecord& record) {
  // Once a write has failed, every later Add throws the same error without calling the library.
  if (failure_) throw SimulationError(*failure_);
  try {
    Append(record);
  } catch (const SimulationError& error) {
    Fail(error.what());
    throw;
  }
}

void RunFile::Append(const PathRecord& record) {
  // The message setting belongs to the calling thread, so it is set again here rather than relying
  // on Create.
  SilenceLibraryMessages();
  errno = 0;
  Table& paths = *paths_;
  paths.Put(PathNumber, &record.path);
  paths.Put(Length, &record.length);
  paths.Put(Scatterings, &record.scatterings);
  paths.Put(End, &record.end.x);
  paths.Put(Direction, &record.direction.x);
  // Put copies sizeof(Value) bytes, so values computed here or kept in another type are first
  // copied into locals of the column's exact stored type.
  const std::uint8_t walls = WallBits(record.marks);
  paths.Put(Walls, &walls);
  const std::int32_t bin = record.histogramBin;
  paths.Put(Bin, &bin);
  const auto outcome = static_cast<std::int8_t>(record.outcome);
  paths.Put(Outcome, &outcome);
  paths.EndRow();
  // A shares table is created only together with an exits table, so one test covers both.
  if (!shares_) return;
  Table& shares = *shares_;
  shares.Put(Transmitted, &record.transmitted);
  shares.Put(Reflected, &record.reflected);
  shares.Put(Lost, &record.lost);
  shares.Put(CutOff, &record.cutOff);
  // The absorbed column exists only when absorbs_ is set, so skipping this Put otherwise keeps the
  // columns in step.
  if (absorbs_) shares.Put(Absorbed, &record.absorbed);
  shares.EndRow();
  Table& exits = *exits_;
  // A path with no exits adds no exit rows.
  for (const PathExit& exit : record.exits) {
    exits.Put(ExitPath, &record.path);
    const auto face = static_cast<std::int8_t>(exit.face);
    exits.Put(ExitFace, &face);
    exits.Put(ExitPoint, &exit.point.x);
    exits.Put(ExitDirection, &exit.direction.x);
    exits.Put(ExitLength, &exit.length);
    exits.Put(ExitShare, &exit.share);
    const std::int32_t exitBin = exit.histogramBin;
    exits.Put(ExitBin, &exitBin);
    if (absorbs_) exits.Put(ExitScatterings, &exit.scatterings);
    exits.EndRow();
  }
}

void RunFile::Finish(const FaceHistograms& histograms, double cavityL, const std::vector<Attribute>& summary,
                     const RunStatus& status) {
  // A file that failed a write is of no use: it is removed unfinished.
  if (failure_) throw SimulationError(*failure_);
  // Errors inside Complete are recorded by Fail, and the destructor, finding finished_ false,
  // removes the file.
  try {
    Complete(histograms, cavityL, summary, status);
  } catch (const SimulationError& error) {
    Fail(error.what());
    throw;
  }
}

void RunFile::Complete(const FaceHistograms& histograms, double cavityL, const std::vector<Attribute>& summary,
                       const RunStatus& status) {
  SilenceLibraryMessages();
  const Writing check(name_);
  errno = 0;
  // The partly filled chunks are written first; tables that were never created are skipped.
  for (Table* table : {paths_.get(), shares_.get(), exits_.get()}) {
    if (table) table->Write();
  }
  {
    Handle group = CreateGroup(file_, "histogram", check);
    // The bin edges follow from the cavity length, and each histogram dataset holds HistogramBins
    // values.
    const BinEdges edges = BinEdgesOf(cavityL);
    WriteDataset(group.get(), "bin_edges", edges.data(), edges.size(), check);
    WriteDataset(group.get(), "total", histograms.total.data(), HistogramBins, check);
    WriteDataset(group.get(), "transmitted", histograms.transmitted.data(), HistogramBins, check);
    WriteDataset(group.get(), "reflected", histograms.reflected.data(), HistogramBins, check);
    WriteDataset(group.get(), "sides", histograms.sides.data(), HistogramBins, check);
    Handle figures = CreateGroup(file_, "summary", check);
    WriteAttributes(figures.get(), summary, check);
    WriteAttributes(figures.get(), {{"ended_on_wall_faces", std::string("output, incident, x0, xL, y0, yL")}}, check);
  }
  // The "running" status is deleted before the final one is written, since an attribute name
  // cannot be created twice.
  check(H5Adelete(file_, "status"));
  WriteAttributes(file_, {{"status", status.state}, {"status_detail", status.detail}}, check);
  // The tables close their datasets before the group or file closes.
  paths_.reset();
  shares_.reset();
  exits_.reset();
  if (shared_) {
    // finished_ is set before the close, so a failed close does not lead the destructor to close
    // the group again.
    finished_ = true;
    check(H5Gclose(file_));
    return;
  }
  // Flushing before the close makes a failure to write buffered data throw through check while the
  // file is still open.
  check(H5Fflush(file_, H5F_SCOPE_GLOBAL));
  // Set before CloseAndName because that function closes the file and removes the temporary file
  // even when it fails, so the destructor must not do either again.
  finished_ = true;
  CloseAndName(file_, name_, written_);
}

namespace {

// The column's element type chooses double or int64. The whole column is written at once, as a
// one-dimensional dataset as long as its values.
void WriteColumn(hid_t group, const Column& column, const Writing& check) {
  std::visit(
      [&](const auto& values) {
        using Value = typename std::decay_t<decltype(values)>::value_type;
        const hid_t type = std::is_same_v<Value, double> ? H5T_NATIVE_DOUBLE : H5T_NATIVE_INT64;
        const hsize_t count = values.size();
        Handle space = check(H5Screate_simple(1, &count, nullptr), H5Sclose);
        Handle dataset = check(
            H5Dcreate2(group, column.name.c_str(), type, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Dclose);
        check(H5Dwrite(dataset.get(), type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()));
      },
      column.values);
}

}  // namespace

// As with RunFile, the temporary name is chosen at construction and the HDF5 file is created in
// Create.
SharedRunFile::SharedRunFile(const std::string& name) : name_(name), written_(WrittenNameOf(name)) {}

// An unfinished shared file is closed and its temporary file removed, whatever its runs wrote into
// it.
SharedRunFile::~SharedRunFile() {
  if (!finished_) Abandon(file_, name_, written_);
}

void SharedRunFile::Create(const std::vector<Attribute>& attributes) {
  KeepLibraryOutOfExit();
  SilenceLibraryMessages();
  try {
    file_ = CreateFile(name_, written_);
    const Writing check(name_);
    WriteAttributes(file_, attributes, check);
    WriteAttributes(file_, {{"status", std::string("running")}}, check);
  } catch (const SimulationError& error) {
    // The failure is kept, so a later Finish refuses with the same message.
    failure_ = error.what();
    throw;
  }
}

// The named table becomes a group with one dataset per column. The status then replaces "running",
// and the file is flushed, closed and renamed. A failure before finished_ is set leaves the
// destructor to abandon the file.
void SharedRunFile::Finish(const std::string& table, const std::vector<Column>& columns, const RunStatus& status) {
  if (failure_) throw SimulationError(*failure_);
  SilenceLibraryMessages();
  const Writing check(name_);
  errno = 0;
  {
    Handle group = CreateGroup(file_, table.c_str(), check);
    for (const Column& column : columns) WriteColumn(group.get(), column, check);
  }
  check(H5Adelete(file_, "status"));
  WriteAttributes(file_, {{"status", status.state}, {"status_detail", status.detail}}, check);
  check(H5Fflush(file_, H5F_SCOPE_GLOBAL));
  finished_ = true;
  CloseAndName(file_, name_, written_);
}

}  // namespace photonsim
