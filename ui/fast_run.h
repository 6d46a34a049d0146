#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simulation/parameters.h"
#include "simulation/path_tracer.h"
#include "simulation/random_source.h"

namespace photonsim {

// Paths of the window's run traced on a thread of their own, which in turn
// uses every core; the window takes the finished records when it repaints.
class FastRun {
 public:
  FastRun() = default;
  FastRun(const FastRun&) = delete;
  FastRun& operator=(const FastRun&) = delete;
  ~FastRun() { Finish(); }

  // Paths [0, count) with their media drawn from `origin` on; a path that
  // reaches `maxScatterings` ends there as trapped.
  void Start(const Parameters& parameters, RandomSource origin, std::int64_t count, int threads,
             std::int32_t maxScatterings);
  // The records finished since the last call, in path order.
  std::vector<PathRecord> TakeRecords();
  bool Done() const { return done_; }
  // After Done: the failing path's message, if a path failed.
  std::optional<std::string> Failure() const;
  // Stops within a few thousand steps, even inside a path, and waits for the
  // thread; the paths finished before the stop stay to be taken.
  void Finish();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  std::vector<PathRecord> finished_;
  std::optional<std::string> failure_;
  std::thread worker_;
};

}  // namespace photonsim
