/*
 * Reads a table of spheres, either text lines "x,y,z,r" after a header or 32-byte little-endian
 * records, into Spheres, and refuses a faulty table with a SimulationError naming it and the line
 * or record at fault. SampleParser takes the bytes a block at a time through Feed, keeping a line
 * or record split across blocks in carried_; Finish reads what is left, refuses an empty table
 * and, under hard demands, checks overlaps. ReadSample feeds one buffer whole, ReadSampleFile
 * feeds 1 MiB blocks from a file, and CheckSample applies the same sphere checks to arrays already
 * in memory.
 */
#include "simulation/medium/sample_file.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <vector>

#include "simulation/medium/sphere_overlaps.h"
#include "simulation/numbers/number_format.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Longer lines are refused before their end is looked for: a table's line is
// four numbers.
constexpr std::size_t MostLineLength = 1024;
// Four 8-byte doubles: x, y, z, then the diameter at offset 24.
constexpr std::size_t RecordBytes = 32;
constexpr std::size_t BlockBytes = std::size_t{1} << 20;
// A field quoted in a message shows at most this much of its text.
constexpr std::size_t MostQuoted = 40;
// The header's fields, matched in order after trimming; exactly these four.
constexpr std::string_view Header[] = {"x", "y", "z", "r"};

// A field's text as a message shows it: printable characters only, cut short.
std::string Quoted(std::string_view text) {
  // Example: "ab\x01" shows as 'ab?'; a 50-character text shows its first 40 characters then
  // "...".
  std::string quoted = "'";
  for (std::size_t i = 0; i < text.size() && i < MostQuoted; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    quoted += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (text.size() > MostQuoted) quoted += "...";
  return quoted + "'";
}

// Only spaces and tabs count as blanks; TextLine strips a carriage return before this is used.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// What is wrong with one sphere, in words that follow its place.
std::optional<std::string> FaultOfSphere(double x, double y, double z, double radius) {
  for (const double coordinate : {x, y, z}) {
    // Written negated so that NaN, for which every comparison is false, is refused along with
    // infinities and values past MaxLength.
    if (!(std::abs(coordinate) <= MaxLength)) {
      return "holds the coordinate " + FormatShortest(coordinate) + ", not a number from -" +
             FormatShortest(MaxLength) + " to " + FormatShortest(MaxLength);
    }
  }
  // Refuses 0, negative radii and NaN as well as radii over MaxLength.
  if (!(radius > 0) || !(radius <= MaxLength)) {
    return "holds the radius " + FormatShortest(radius) + ", not a length above 0 and up to " +
           FormatShortest(MaxLength);
  }
  return std::nullopt;
}

std::string PastTheMost(const SampleDemands& demands) {
  return "is past the " + std::to_string(demands.mostSpheres) + " spheres a sample may hold";
}

template <typename PlaceOf>
void RefuseOverlap(const Spheres& spheres, std::string_view name, const PlaceOf& placeOf) {
  // placeOf turns each index of the overlapping pair into the wording of the caller's table: a
  // line, a record or a sphere.
  if (const auto pair = FindOverlap(spheres)) {
    throw SimulationError(std::string(name) + ": the spheres of " + placeOf(pair->first) + " and " +
                          placeOf(pair->second) + " overlap");
  }
}

// Builds the spheres of one table from its bytes, fed a block at a time;
// every refusal names the table and where in it the fault is.
class SampleParser {
 public:
  SampleParser(SampleFormat format, std::string_view name, const SampleDemands& demands)
      : format_(format), name_(name), demands_(demands) {}

  void Feed(std::string_view block) {
    if (format_ == SampleFormat::Csv) {
      FeedText(block);
    } else {
      FeedRecords(block);
    }
  }

  Spheres Finish() {
    if (format_ == SampleFormat::Csv) {
      // No line counted and nothing carried means the table had no bytes at all; a table holding
      // only its header passes here and fails below as holding no spheres.
      if (lines_ == 0 && carried_.empty()) throw SimulationError(std::string(name_) + " is empty");
      // The last line, if it lacks a line feed, is still in carried_ and is read here.
      if (!carried_.empty()) TextLine(carried_);
    } else if (!carried_.empty()) {
      Refuse(PlaceInSample(format_, spheres_.Count()),
             "is cut short: " + std::to_string(carried_.size()) + " of its " + std::to_string(RecordBytes) + " bytes");
    }
    if (spheres_.Count() == 0) throw SimulationError(std::string(name_) + " holds no spheres");
    // Overlaps are looked for only after every sphere has been read, so any fault in a single
    // sphere is reported first.
    if (demands_.hard) RefuseOverlap(spheres_, name_, [&](std::size_t i) { return PlaceInSample(format_, i); });
    return std::move(spheres_);
  }

 private:
  [[noreturn]] void Refuse(const std::string& place, const std::string& why) const {
    throw SimulationError(std::string(name_) + ", " + place + " " + why);
  }
  std::string LinePlace() const { return "line " + std::to_string(lines_); }
  // The line or record being read, named only when refused.
  std::string Here() const {
    return format_ == SampleFormat::Csv ? LinePlace() : PlaceInSample(format_, spheres_.Count());
  }

  void FeedText(std::string_view block) {
    while (!block.empty()) {
      const void* end = std::memchr(block.data(), '\n', block.size());
      if (end == nullptr) {
        // The length is checked before appending, so carried_ never grows past MostLineLength:
        // with the limit of 1024, 1000 carried bytes and 30 more without a line feed are refused.
        if (carried_.size() + block.size() > MostLineLength) TooLong();
        carried_.append(block);
        return;
      }
      const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - block.data());
      if (carried_.empty()) {
        if (length > MostLineLength) TooLong();
        TextLine(block.substr(0, length));
      } else {
        if (carried_.size() + length > MostLineLength) TooLong();
        carried_.append(block.substr(0, length));
        TextLine(carried_);
        carried_.clear();
      }
      block.remove_prefix(length + 1);
    }
  }

  [[noreturn]] void TooLong() {
    // TextLine has not counted the refused line, so it is counted here to name it by its own
    // number.
    ++lines_;
    Refuse(LinePlace(), "is longer than " + std::to_string(MostLineLength) + " characters: not a line of x,y,z,r");
  }

  void TextLine(std::string_view line) {
    ++lines_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the first line may carry a byte-order mark, and it must be the header.
    if (lines_ == 1) {
      if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte-order mark
      if (!IsHeader(line)) Refuse(LinePlace(), "is not the header x,y,z,r but " + Quoted(line));
      return;
    }
    // Blank lines are only remembered, which lets them trail the table; the first sphere line
    // after one refuses, naming the first blank.
    if (Trimmed(line).empty()) {
      if (firstBlank_ == 0) firstBlank_ = lines_;
      return;
    }
    if (firstBlank_ != 0) Refuse("line " + std::to_string(firstBlank_), "is blank, with spheres after it");
    std::array<double, 4> values;
    std::size_t fields = 0;
    // Only the first four fields are parsed, but all are counted: "1,2,3" leaves fields at 2 when
    // it breaks, 3 after the increment, and is refused. A field that is not a number is refused
    // before the count is checked.
    for (std::string_view rest = line;; ++fields) {
      const std::size_t comma = rest.find(',');
      if (fields < values.size()) values[fields] = Number(Trimmed(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (++fields != values.size()) {
      Refuse(LinePlace(), "holds " + std::to_string(fields) + " fields, not the 4 of x,y,z,r");
    }
    AddSphere(values[0], values[1], values[2], values[3]);
  }

  static bool IsHeader(std::string_view line) {
    std::size_t field = 0;
    for (std::string_view rest = line;; ++field) {
      const std::size_t comma = rest.find(',');
      // "x,y,z,r,s" fails here at its fifth field; "x,y,z" passes the loop and fails the count
      // below.
      if (field >= std::size(Header) || Trimmed(rest.substr(0, comma)) != Header[field]) return false;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return field + 1 == std::size(Header);
  }

  double Number(std::string_view text) const {
    std::string_view digits = text;
    // from_chars takes no leading '+', so one is dropped; "+-1", "++1" and a lone "+" keep it and
    // are refused as not numbers.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Told apart from other failures: "1e400", for example, is out of range rather than not a
    // number.
    if (error == std::errc::result_out_of_range) Refuse(LinePlace(), "holds " + Quoted(text) + ", out of range");
    // The end check refuses trailing text such as "1.5x", and the empty check refuses an empty
    // field.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
      Refuse(LinePlace(), "holds " + Quoted(text) + ", not a number");
    }
    return value;
  }

  void FeedRecords(std::string_view block) {
    if (!carried_.empty()) {
      // A record begun in an earlier block is completed first; whole records are then read
      // straight from the block, and a tail of fewer than 32 bytes is carried.
      const std::size_t taken = std::min(RecordBytes - carried_.size(), block.size());
      carried_.append(block.substr(0, taken));
      block.remove_prefix(taken);
      if (carried_.size() < RecordBytes) return;
      Record(carried_.data());
      carried_.clear();
    }
    for (; block.size() >= RecordBytes; block.remove_prefix(RecordBytes)) Record(block.data());
    carried_.assign(block);
  }

  static double LittleEndianDouble(const char* bytes) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes, sizeof bits);
    // Records are little-endian, so on a big-endian host the bytes are swapped before the bits are
    // read as a double.
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    return std::bit_cast<double>(bits);
  }

  void Record(const char* bytes) {
    const double diameter = LittleEndianDouble(bytes + 24);
    // The diameter is checked before halving so that the message shows the value in the record;
    // NaN is refused too.
    if (!(diameter > 0)) Refuse(Here(), "holds the diameter " + FormatShortest(diameter) + ", not a positive length");
    AddSphere(LittleEndianDouble(bytes), LittleEndianDouble(bytes + 8), LittleEndianDouble(bytes + 16), diameter / 2);
  }

  void AddSphere(double x, double y, double z, double radius) {
    if (const auto fault = FaultOfSphere(x, y, z, radius)) Refuse(Here(), *fault);
    // Checked before adding: with mostSpheres 2, the third sphere is refused.
    if (static_cast<std::int64_t>(spheres_.Count()) >= demands_.mostSpheres) Refuse(Here(), PastTheMost(demands_));
    spheres_.Add(x, y, z, radius);
  }

  SampleFormat format_;
  std::string_view name_;
  // Held by reference, like name_ as a view, so the parser must not outlive the demands or the
  // name it was given.
  const SampleDemands& demands_;
  Spheres spheres_;
  std::string carried_;  // a line or record begun in one block and ended in the next
  std::size_t lines_ = 0;
  std::size_t firstBlank_ = 0;
};

// Closes the file held by ReadSampleFile's unique_ptr on every exit, including a throw.
struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

SampleFormat FormatOfSampleFile(const std::filesystem::path& file) {
  // Any other extension, or none at all, is read as text.
  return file.extension() == ".xyzd" ? SampleFormat::Xyzd : SampleFormat::Csv;
}

std::string PlaceInSample(SampleFormat format, std::size_t index) {
  // The header is line 1.
  return format == SampleFormat::Csv ? "line " + std::to_string(index + 2) : "record " + std::to_string(index + 1);
}

void CheckSample(const Spheres& spheres, std::string_view name, const SampleDemands& demands) {
  const auto placeOf = [](std::size_t i) { return "sphere " + std::to_string(i); };
  // All three coordinate arrays must match Count; the message calls that count the number of
  // radii.
  if (spheres.x.size() != spheres.Count() || spheres.y.size() != spheres.Count() ||
      spheres.z.size() != spheres.Count()) {
    throw SimulationError(std::string(name) + " has " + std::to_string(spheres.x.size()) + ", " +
                          std::to_string(spheres.y.size()) + " and " + std::to_string(spheres.z.size()) +
                          " coordinates for " + std::to_string(spheres.Count()) + " radii");
  }
  if (spheres.Count() == 0) throw SimulationError(std::string(name) + " holds no spheres");
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    const auto fault = FaultOfSphere(spheres.x[i], spheres.y[i], spheres.z[i], spheres.radius[i]);
    if (fault) throw SimulationError(std::string(name) + ", " + placeOf(i) + " " + *fault);
    // The first index at or past the limit is refused, after that sphere's own values have been
    // checked.
    if (static_cast<std::int64_t>(i) >= demands.mostSpheres) {
      throw SimulationError(std::string(name) + ", " + placeOf(i) + " " + PastTheMost(demands));
    }
  }
  if (demands.hard) RefuseOverlap(spheres, name, placeOf);
}

// The whole buffer is fed as one block; Finish then handles a last line without a line feed.
Spheres ReadSample(std::string_view bytes, SampleFormat format, std::string_view name, const SampleDemands& demands) {
  SampleParser parser(format, name, demands);
  parser.Feed(bytes);
  return parser.Finish();
}

Spheres ReadSampleFile(const std::filesystem::path& file, const SampleDemands& demands) {
  const std::string name = file.string();
  std::error_code error;
  // The error_code form keeps a missing path from throwing here; fopen then reports it with
  // errno's text.
  if (std::filesystem::is_directory(file, error)) throw SimulationError(name + " is a directory, not a sample");
  const std::unique_ptr<std::FILE, CloseFile> stream(std::fopen(name.c_str(), "rb"));
  if (!stream) throw SimulationError("cannot open " + name + ": " + std::strerror(errno));
  SampleParser parser(FormatOfSampleFile(file), name, demands);
  std::vector<char> block(BlockBytes);
  for (;;) {
    const std::size_t read = std::fread(block.data(), 1, block.size(), stream.get());
    parser.Feed(std::string_view(block.data(), read));
    // A short read ends the loop, whether at end of file or on an error; ferror below tells the
    // two apart.
    if (read < block.size()) break;
  }
  if (std::ferror(stream.get())) throw SimulationError("cannot read " + name + ": " + std::strerror(errno));
  return parser.Finish();
}

}  // namespace photonsim
