#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simulation/numbers/packed_bytes.h"
#include "simulation/path/path_tracer.h"
#include "simulation/run/packed_summary.h"

namespace photonsim::mpi {

struct BlockFailure {
  std::int64_t path = 0;
  std::string message;  // the engine's
};

// What tracing one block gave: its paths up to the first failing one, if any.
struct BlockResult {
  std::int64_t block = 0;
  PackedSummary summary;            // packed where it is traced, so that rank 0 takes in a few kB
  std::vector<PathRecord> records;  // kept only when rank 0 needs them (KeepsRecords)
  std::optional<BlockFailure> failure;
};

// As bytes for a message between ranks, and back. Bytes that end early, go
// on past the result or are garbled throw MalformedPacking.
std::vector<std::byte> Pack(const BlockResult& result);
BlockResult Unpack(std::span<const std::byte> bytes);

}  // namespace photonsim::mpi
