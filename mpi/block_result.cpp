#include "mpi/block_result.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace photonsim::mpi {
namespace {

// Summaries and records travel as their bytes: every rank runs the same
// binary on the same architecture, so the layouts agree.
static_assert(std::is_trivially_copyable_v<RunSummary>);
static_assert(std::is_trivially_copyable_v<PathFigures>);
static_assert(std::is_trivially_copyable_v<PathExit>);

constexpr std::int64_t NoFailure = -1;

struct Header {
  std::int64_t block = 0;
  std::int64_t records = 0;
  std::int64_t failedPath = NoFailure;
  std::int64_t messageLength = 0;
};

template <typename T>
void Append(std::vector<std::byte>& bytes, const T* values, std::size_t count) {
  const auto* start = reinterpret_cast<const std::byte*>(values);
  bytes.insert(bytes.end(), start, start + count * sizeof(T));
}

// Reads `count` values from the front of `bytes` and moves past them.
template <typename T>
void Take(std::span<const std::byte>& bytes, T* values, std::size_t count) {
  const std::size_t size = count * sizeof(T);
  if (bytes.size() < size) throw std::length_error("a block's message ends early");
  if (size != 0) std::memcpy(values, bytes.data(), size);
  bytes = bytes.subspan(size);
}

}  // namespace

std::vector<std::byte> Pack(const BlockResult& result) {
  Header header{result.block, static_cast<std::int64_t>(result.records.size()), NoFailure, 0};
  if (result.failure) {
    header.failedPath = result.failure->path;
    header.messageLength = static_cast<std::int64_t>(result.failure->message.size());
  }
  std::vector<std::byte> bytes;
  bytes.reserve(sizeof header + sizeof result.summary + result.records.size() * sizeof(PathFigures) +
                static_cast<std::size_t>(header.messageLength));
  Append(bytes, &header, 1);
  Append(bytes, &result.summary, 1);
  for (const PathRecord& record : result.records) {
    const PathFigures& figures = record;
    const auto exits = static_cast<std::int64_t>(record.exits.size());
    Append(bytes, &figures, 1);
    Append(bytes, &exits, 1);
    Append(bytes, record.exits.data(), record.exits.size());
  }
  if (result.failure) Append(bytes, result.failure->message.data(), result.failure->message.size());
  return bytes;
}

BlockResult Unpack(std::span<const std::byte> bytes) {
  Header header;
  Take(bytes, &header, 1);
  BlockResult result;
  result.block = header.block;
  Take(bytes, &result.summary, 1);
  result.records.resize(static_cast<std::size_t>(header.records));
  for (PathRecord& record : result.records) {
    PathFigures figures;
    std::int64_t exits = 0;
    Take(bytes, &figures, 1);
    Take(bytes, &exits, 1);
    if (exits < 0 || static_cast<std::size_t>(exits) > bytes.size() / sizeof(PathExit)) {
      throw std::length_error("a block's message ends early");
    }
    static_cast<PathFigures&>(record) = figures;
    record.exits.resize(static_cast<std::size_t>(exits));
    Take(bytes, record.exits.data(), record.exits.size());
  }
  if (header.failedPath != NoFailure) {
    std::string message(static_cast<std::size_t>(header.messageLength), '\0');
    Take(bytes, message.data(), message.size());
    result.failure = BlockFailure{header.failedPath, std::move(message)};
  }
  return result;
}

}  // namespace photonsim::mpi
