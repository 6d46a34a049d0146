/*
 * Turns a BlockResult into one flat byte message for sending between ranks, and reads it back.
 * Pack writes a fixed header (block, record count, failing path or -1, message length), then the
 * packed summary, then each record's figures, exit count and exits, then any failure message.
 * Unpack reads the parts in that same order and checks each count against the bytes still left
 * before it allocates anything.
 */
#include "mpi/block_result.h"

#include <string>
#include <utility>

#include "simulation/numbers/packed_bytes.h"

namespace photonsim::mpi {
namespace {

// A failedPath of -1 tells Unpack that no failure message follows the records.
constexpr std::int64_t NoFailure = -1;
constexpr const char* ResultName = "a block's result";

struct Header {
  std::int64_t block = 0;
  std::int64_t records = 0;
  std::int64_t failedPath = NoFailure;
  std::int64_t messageLength = 0;
};

// A count read from a message, before anything is made that large.
std::size_t CheckedLength(std::int64_t length, std::size_t most, const char* what) {
  if (length < 0) throw MalformedPacking(std::string(ResultName) + " has a negative count of " + what);
  // The bound is how many items the bytes left could hold: with 100 bytes left and 24-byte items,
  // at most 4 pass, so a garbled count cannot force a huge allocation.
  if (static_cast<std::uint64_t>(length) > most) ThrowMalformed(ResultName, "ends early");
  return static_cast<std::size_t>(length);
}

PathRecord TakeRecord(std::span<const std::byte>& bytes) {
  PathFigures figures;
  std::int64_t exits = 0;
  TakeBytes(bytes, &figures, 1, ResultName);
  TakeBytes(bytes, &exits, 1, ResultName);
  PathRecord record;
  // Only the PathFigures base is copied here; the exits come from the bytes after the count.
  static_cast<PathFigures&>(record) = figures;
  record.exits.resize(CheckedLength(exits, bytes.size() / sizeof(PathExit), "exits"));
  TakeBytes(bytes, record.exits.data(), record.exits.size(), ResultName);
  return record;
}

}  // namespace

std::vector<std::byte> Pack(const BlockResult& result) {
  Header header{result.block, static_cast<std::int64_t>(result.records.size()), NoFailure, 0};
  if (result.failure) {
    header.failedPath = result.failure->path;
    header.messageLength = static_cast<std::int64_t>(result.failure->message.size());
  }
  const std::vector<std::byte>& summary = result.summary.Bytes();
  std::vector<std::byte> bytes;
  bytes.reserve(sizeof header + summary.size() + result.records.size() * sizeof(PathFigures) +
                static_cast<std::size_t>(header.messageLength));
  AppendBytes(bytes, &header, 1);
  bytes.insert(bytes.end(), summary.begin(), summary.end());
  for (const PathRecord& record : result.records) {
    const PathFigures& figures = record;
    const auto exits = static_cast<std::int64_t>(record.exits.size());
    AppendBytes(bytes, &figures, 1);
    AppendBytes(bytes, &exits, 1);
    AppendBytes(bytes, record.exits.data(), record.exits.size());
  }
  if (result.failure) AppendBytes(bytes, result.failure->message.data(), result.failure->message.size());
  return bytes;
}

BlockResult Unpack(std::span<const std::byte> bytes) {
  Header header;
  TakeBytes(bytes, &header, 1, ResultName);
  // The summary sits right after the header, in Pack's order.
  BlockResult result{header.block, PackedSummary::Take(bytes), {}, {}};
  // A record takes at least its figures and its count of exits.
  const std::size_t records =
      CheckedLength(header.records, bytes.size() / (sizeof(PathFigures) + sizeof(std::int64_t)), "records");
  result.records.reserve(records);
  for (std::size_t record = 0; record < records; ++record) result.records.push_back(TakeRecord(bytes));
  if (header.failedPath != NoFailure) {
    std::string message(CheckedLength(header.messageLength, bytes.size(), "message bytes"), '\0');
    TakeBytes(bytes, message.data(), message.size(), ResultName);
    result.failure = BlockFailure{header.failedPath, std::move(message)};
  }
  // Bytes left over after the last part mean the message does not match this layout.
  if (!bytes.empty()) ThrowMalformed(ResultName, "goes on past its end");
  return result;
}

}  // namespace photonsim::mpi
