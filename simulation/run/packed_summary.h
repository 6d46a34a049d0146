#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "simulation/run/run_summary.h"

namespace photonsim {

// A summary as bytes, for messages between processes of one binary: its
// counts (paths, trapped, scatterings, the six walls, no wall, unbinned),
// the number of its exact sums' words that are not zero, each such word's
// index (its sum's ordinal times 64, plus its place) as 16 bits, in
// ascending order, then the words. A block's summary takes a
// few kB where the summary takes 116 kB, and adds in as much less time.
class PackedSummary {
 public:
  PackedSummary();  // of no paths
  explicit PackedSummary(const RunSummary& summary);

  // The packed summary at the front of `bytes`, checked whole, and moves past
  // it. Bytes that end early or are garbled (a negative count, more paths
  // counted on a wall than there are, indices out of order) throw
  // MalformedPacking.
  static PackedSummary Take(std::span<const std::byte>& bytes);

  // Adds it to `summary`, as RunSummary::Add adds the summary it was packed from.
  void AddTo(RunSummary& summary) const;
  std::int64_t Paths() const;
  const std::vector<std::byte>& Bytes() const { return bytes_; }

 private:
  explicit PackedSummary(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}
  std::vector<std::byte> bytes_;
};

}  // namespace photonsim
